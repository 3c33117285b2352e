/*
 * Checks how Bible files are taken out of zip archives and how an archive is peeked at to see
 * whether it lists an .ewb file. Each test writes its archives into a temporary folder, extracts
 * into the "out" folder below it, and compares the files, their names and the diagnostic lines.
 * The peek remembers its verdicts between calls, so the set-up clears them before each test.
 * Damaged or oversized archives are expected to give a diagnostic line and whatever was extracted
 * before the failure.
 */
#include "features/bibles/bible_archives.h"
#include "support/ewb_writer.h"
#include "support/zip_writer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qv::bibles;

namespace {

class BibleArchivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without this, a verdict remembered in one test could answer for an archive in another.
        clearZipPeekVerdicts();
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        // A Bible of one verse, written to disk and read back, gives the tests real database bytes
        // to pack under different names.
        qv::test::EwbFixture fixture;
        fixture.abbreviation = QStringLiteral("NIV");
        fixture.books.push_back({QStringLiteral("Genesis"), {{1, 1, QStringLiteral("In")}}});
        qv::test::writeEwbFile(path(QStringLiteral("niv.ewb")), fixture);
        ewb = readFile(path(QStringLiteral("niv.ewb")));
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString out() const { return path(QStringLiteral("out")); }
    // A file that can't be opened reads as empty, so it shows up as a mismatch in the comparison
    // with ewb.
    static QByteArray readFile(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every file under the temporary folder, relative to it.
    QStringList allFiles() const {
        // Sorted because the iterator promises no order; hidden files are included so that a stray
        // one is noticed too.
        QStringList files;
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(dir.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    QTemporaryDir dir;
    QByteArray ewb;
};

// The number before each name counts the extracted files, not the archive's entries: kjv.db is the
// fourth entry but becomes 1_kjv.db. The folder entry is missing from the diagnostic list, while
// readme.txt is listed but not extracted.
TEST_F(BibleArchivesTest, ExtractsBibleEntriesInArchiveOrder) {
    const QString zip = path(QStringLiteral("pack.zip"));
    qv::test::writeZip(zip, {{QStringLiteral("Bibles/"), {}},
                             {QStringLiteral("Bibles/NIV.ewb"), ewb},
                             {QStringLiteral("readme.txt"), "Read me first."},
                             {QStringLiteral("data/kjv.db"), ewb}});
    QStringList diag;
    const auto files = extractBiblesFromZip(zip, out(), diag, false);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), "0_NIV.ewb");
    EXPECT_EQ(QFileInfo(files[1]).fileName(), "1_kjv.db");
    EXPECT_EQ(readFile(files[0]), ewb);
    EXPECT_EQ(diag, QStringList{"zip pack.zip: entries=[Bibles/NIV.ewb,readme.txt,data/kjv.db] "
                                "extracted=2"});

    // Emptied so that the second run, which takes .ewb names only, starts without the files of the
    // first. kjv.db is then left out although its content is the same.
    QDir(out()).removeRecursively();
    QDir().mkpath(out());
    diag.clear();
    const auto onlyEwb = extractBiblesFromZip(zip, out(), diag, true);
    ASSERT_EQ(onlyEwb.size(), 1u);
    EXPECT_EQ(QFileInfo(onlyEwb[0]).fileName(), "0_NIV.ewb");
}

// An entry without an extension is judged by its content. BIBLE holds a database and is taken;
// notes has a different version in its header and short ends before the header does, so both are
// passed over.
TEST_F(BibleArchivesTest, TakesUnnamedSqliteContentOnly) {
    const QString zip = path(QStringLiteral("mixed.zip"));
    qv::test::writeZip(zip, {{QStringLiteral("BIBLE"), ewb},
                             {QStringLiteral("notes"), "SQLite format 2 - not really"},
                             {QStringLiteral("short"), "SQLite"},
                             {QStringLiteral("folder\\"), ewb}});
    QStringList diag;
    const auto files = extractBiblesFromZip(zip, out(), diag, false);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), "0_BIBLE");
    EXPECT_EQ(QFileInfo(files[1]).fileName(), "1_bible.ewb"); // the name's last part is empty
    EXPECT_TRUE(looksLikeSqlite(ewb));
    // The SQLite header is 16 bytes long with its closing zero byte, so 15 bytes are one too few.
    EXPECT_FALSE(looksLikeSqlite(ewb.left(15)));
}

// Only the part after the last slash or backslash is used, a colon becomes an underscore, and the
// number goes in front. So "../../escape.ewb" becomes 0_escape.ewb, and ".." becomes 4_.., an
// ordinary file name instead of the parent folder.
TEST_F(BibleArchivesTest, EntryNamesNeverLeaveTheOutputFolder) {
    const QString zip = path(QStringLiteral("evil.zip"));
    qv::test::writeZip(zip, {{QStringLiteral("../../escape.ewb"), ewb},
                             {QStringLiteral("..\\..\\escape2.ewb"), ewb},
                             {QStringLiteral("/abs/escape3.ewb"), ewb},
                             {QStringLiteral("C:stream.ewb"), ewb},
                             {QStringLiteral(".."), ewb}});
    QStringList diag;
    const auto files = extractBiblesFromZip(zip, out(), diag, false);
    QStringList names;
    for (const QString& f : files) {
        EXPECT_EQ(QFileInfo(f).absolutePath(), QFileInfo(out()).absoluteFilePath());
        names << QFileInfo(f).fileName();
    }
    EXPECT_EQ(names, (QStringList{"0_escape.ewb", "1_escape2.ewb", "2_escape3.ewb",
                                  "3_C_stream.ewb", "4_.."}));
    // Nothing was written anywhere but the output folder.
    for (const QString& f : allFiles())
        EXPECT_TRUE(f.startsWith(QLatin1String("out/")) || !f.contains(u'/')) << f.toStdString();
    // The loop above lets files directly in the temporary folder pass, since niv.ewb and evil.zip
    // belong there; this looks for escaped files at that level.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*escape*")}, QDir::Files), QStringList{});
}

// The size is checked before the content: the diagnostic names the cap, where an attempt to read
// these zero bytes as a zip would report a read failure. The peek keeps to the cap as well and
// answers no.
TEST_F(BibleArchivesTest, ArchiveOverTheCapIsSkippedUnread) {
    const QString big = path(QStringLiteral("big.zip"));
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(65LL * 1024 * 1024)); // sparse: 65 MiB
    f.close();
    QStringList diag;
    EXPECT_TRUE(extractBiblesFromZip(big, out(), diag, false).empty());
    EXPECT_EQ(diag, QStringList{"zip big.zip: skipped (65 MB > 64 MB cap)"});
    EXPECT_FALSE(zipListsEwb(big));
    EXPECT_TRUE(QDir(out()).isEmpty());
}

// The second entry inflates to one byte more than an entry may have. Extraction ends there, so
// after.ewb is not taken although it is sound, while first.ewb stays in the result and on disk.
TEST_F(BibleArchivesTest, InflationBombStopsAtTheFailingEntryKeepingEarlierOnes) {
    const QString zip = path(QStringLiteral("bomb.zip"));
    qv::test::writeZip(zip,
                       {{QStringLiteral("first.ewb"), ewb},
                        {QStringLiteral("huge.ewb"), QByteArray(kMaxBibleArchiveEntryBytes + 1, 0)},
                        {QStringLiteral("after.ewb"), ewb}});
    // Zeros compress so well that the archive stays below 1 MiB; this makes sure that the limit on
    // the entry is tested and not the cap on the archive.
    ASSERT_LT(QFileInfo(zip).size(), 1024 * 1024);
    QStringList diag;
    const auto files = extractBiblesFromZip(zip, out(), diag, false);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), "0_first.ewb");
    ASSERT_EQ(diag.size(), 1);
    EXPECT_TRUE(diag[0].startsWith("zip bomb.zip: READ FAILED huge.ewb: inflates past"))
        << diag[0].toStdString();
    // Nothing of the oversized entry may be left behind in the folder.
    EXPECT_EQ(QDir(out()).entryList(QDir::Files), QStringList{"0_first.ewb"});
}

// The file starts with the letters PK but has no zip structure behind them. Extraction reports
// that as one diagnostic line and an empty result instead of throwing, and the peek answers no.
TEST_F(BibleArchivesTest, DamagedArchiveReportsReadFailure) {
    const QString zip = path(QStringLiteral("broken.zip"));
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK but not really an archive");
    f.close();
    QStringList diag;
    EXPECT_TRUE(extractBiblesFromZip(zip, out(), diag, false).empty());
    ASSERT_EQ(diag.size(), 1);
    EXPECT_TRUE(diag[0].startsWith("zip broken.zip: READ FAILED ")) << diag[0].toStdString();
    EXPECT_FALSE(zipListsEwb(zip));
}

// The extension counts in either case and at any depth, as Deep/NIV.EWB shows. A .db entry does
// not count even with Bible content, nor does a folder named a.ewb, and an absent archive gives no
// instead of an error.
TEST_F(BibleArchivesTest, PeekAnswersWhetherAnEwbIsListed) {
    qv::test::writeZip(path(QStringLiteral("yes.zip")),
                       {{QStringLiteral("x.txt"), "x"}, {QStringLiteral("Deep/NIV.EWB"), "x"}});
    qv::test::writeZip(path(QStringLiteral("no.zip")),
                       {{QStringLiteral("x.txt"), "x"}, {QStringLiteral("kjv.db"), ewb}});
    qv::test::writeZip(path(QStringLiteral("dir.zip")), {{QStringLiteral("a.ewb/"), {}}});
    EXPECT_TRUE(zipListsEwb(path(QStringLiteral("yes.zip"))));
    EXPECT_FALSE(zipListsEwb(path(QStringLiteral("no.zip"))));
    EXPECT_FALSE(zipListsEwb(path(QStringLiteral("dir.zip"))));
    EXPECT_FALSE(zipListsEwb(path(QStringLiteral("absent.zip"))));
}

// Each archive does list NIV.ewb, so a no can only come from the folder it lies in.
TEST_F(BibleArchivesTest, PeekNeverOpensArchivesUnderCloudOrSystemFolders) {
    for (const char* folder :
         {"OneDrive - Church", "iCloud Drive", "AppData/Roaming", "Library/Application Support"}) {
        SCOPED_TRACE(folder);
        const QString sub = path(QString::fromUtf8(folder));
        QDir().mkpath(sub);
        const QString zip = QDir(sub).filePath(QStringLiteral("bibles.zip"));
        qv::test::writeZip(zip, {{QStringLiteral("NIV.ewb"), ewb}});
        EXPECT_FALSE(zipListsEwb(zip));
    }
    EXPECT_TRUE(isCloudOrSystemPath(QStringLiteral("c:\\users\\a\\onedrive\\x.zip")));
    EXPECT_FALSE(isCloudOrSystemPath(QStringLiteral("c:\\users\\a\\downloads\\x.zip")));
}

// Both archives have the same size, because NIV.ewb and NIV.txt are equally long and hold the same
// content. Swapping one for the other under the old time therefore changes nothing the cache looks
// at, and the outdated yes shows that the verdict was remembered. With the time moved on by 60
// seconds, the new content is read and the answer becomes no.
TEST_F(BibleArchivesTest, PeekVerdictIsKeptForAnUnchangedArchive) {
    const QString zip = path(QStringLiteral("same.zip"));
    const QString other = path(QStringLiteral("other.zip"));
    qv::test::writeZip(zip, {{QStringLiteral("NIV.ewb"), "content"}});
    qv::test::writeZip(other, {{QStringLiteral("NIV.txt"), "content"}});
    ASSERT_EQ(QFileInfo(zip).size(), QFileInfo(other).size());
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'600'000'000'123);
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(zipListsEwb(zip));

    // Same path, size and time: the remembered verdict answers, the file is not read.
    const QByteArray replacement = readFile(other);
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(replacement);
        f.close();
        // The file is closed and opened again before its time is set, so that no buffered write
        // can change the time afterwards.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(zipListsEwb(zip));

    // A new modification time makes it a changed archive that is read again.
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp.addSecs(60), QFileDevice::FileModificationTime));
    }
    EXPECT_FALSE(zipListsEwb(zip));
}

TEST(BibleArchivesNamesTest, BasenameIsAfterTheLastSeparator) {
    EXPECT_EQ(basenameOf(QStringLiteral("C:\\Users\\a\\NIV.ewb")), "NIV.ewb");
    EXPECT_EQ(basenameOf(QStringLiteral("/home/a/NIV.ewb")), "NIV.ewb");
    EXPECT_EQ(basenameOf(QStringLiteral("NIV.ewb")), "NIV.ewb");
}

} // namespace
