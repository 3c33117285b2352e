/*
 * Builds small EasyWorship libraries in a temporary folder and checks what the importer finds,
 * reads and refuses. The importer first locates Songs.db from the chosen folder, then joins each
 * song row with its words, and cuts the text into sections at heading lines. Missing data ends in
 * a note on the result, whereas a missing folder or an unreadable database throws. The last test
 * bounds the memory that a damaged database may cost.
 */
#include "features/songs/import/easyworship_importer.h"
#include "import_fixtures.h"
#include "platform/db/untrusted_sqlite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qv::songs {
namespace {

using namespace test;

// Hashes the whole content, so comparing two digests shows whether the file's bytes changed in
// between.
QByteArray digest(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class EasyWorshipImporterTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return dir.filePath(relative); }
    // The library as the program keeps it: <root>/Softouch/Easyworship/Databases/Data.
    QString data() const { return path("Softouch/Easyworship/Databases/Data"); }
    // Of the four rows only the first two are importable: row 3 has no title and row 4 no words.
    // Row 2 has an empty uid, which forces the source path to fall back on the rowid. The padded
    // author and title check trimming.
    void writeLibrary() {
        writeEasyWorshipLibrary(
            data(), {{1, QString("uid-1"), "Amazing Grace",
                      rtf({"VERSE 1:", "Amazing grace", "how sweet", "pre chorus", "I once"}),
                      "  John Newton "},
                     {2, QString(""), "  Holy Holy  ", rtf({"Holy holy holy"})},
                     {3, std::nullopt, "", rtf({"No title"})},
                     {4, QString("uid-4"), "No words", std::nullopt}});
    }
    QTemporaryDir dir;
    EasyWorshipImporter importer;
};

TEST_F(EasyWorshipImporterTest, ReadsSongsWithLabelledSectionsAndSourcePaths) {
    writeLibrary();
    const QString songsDb = data() + "/Songs.db";
    // Taken before the first read, to be compared once parsing and counting are done.
    const QByteArray before = digest(songsDb);
    const ScanResult result = importer.parseFromDirectory(data());
    EXPECT_EQ(result.scanned, 4);
    EXPECT_FALSE(result.note);
    ASSERT_EQ(result.songs.size(), 2u);
    const ParsedSong& grace = result.songs[0];
    EXPECT_EQ(grace.song.title, "Amazing Grace");
    EXPECT_EQ(grace.song.author, "John Newton");
    EXPECT_EQ(grace.song.ccliNumber, "22025");
    EXPECT_EQ(grace.song.copyright, "Public domain");
    EXPECT_EQ(grace.song.sourcePath, songsDb + "#uid-1");
    // The heading lines become labels and leave the text. Their trailing colon goes and their
    // letter case is evened out, so "VERSE 1:" turns into "Verse 1".
    EXPECT_EQ(grace.sections,
              (std::vector<SongSection>{{QString("Verse 1"), 0, "Amazing grace\nhow sweet"},
                                        {QString("Pre Chorus"), 1, "I once"}}));
    EXPECT_EQ(result.songs[1].song.title, "Holy Holy");
    EXPECT_EQ(result.songs[1].song.sourcePath, songsDb + "#rowid:2") << "empty uid";
    EXPECT_FALSE(result.songs[1].sections[0].label);
    // The count is of song rows, not of files: all four, including the two that cannot be
    // imported.
    EXPECT_EQ(importer.countFilesAtPath(data()), 4);
    EXPECT_EQ(digest(songsDb), before) << "the other program's file is never written";
    // A journal or WAL file left beside the database would mean that it had been opened for
    // writing.
    EXPECT_FALSE(QFile::exists(songsDb + "-journal"));
    EXPECT_FALSE(QFile::exists(songsDb + "-wal"));
}

// The same file must be found from each level, from the Data folder itself up to the temporary
// root, which is the empty string in the list.
TEST_F(EasyWorshipImporterTest, FindsTheLibraryFromDataDatabasesAndTheFolderAbove) {
    writeLibrary();
    const QString expected = data() + "/Songs.db";
    for (const char* start :
         {"Softouch/Easyworship/Databases/Data", "Softouch/Easyworship/Databases",
          "Softouch/Easyworship", "Softouch", ""})
        EXPECT_EQ(importer.findSongsDb(path(start)), expected) << start;
}

// Songs.db does exist two levels below Backup, but no folder on the way bears the program's name,
// so it is not taken. That gives a note and zero rows, while a folder that does not exist throws.
TEST_F(EasyWorshipImporterTest, TheSearchBelowWantsTheProgramInThePath) {
    writeEasyWorshipLibrary(path("Backup/Old/Stuff"), {{1, QString("u"), "A", rtf({"a"})}});
    EXPECT_FALSE(importer.findSongsDb(path("Backup")));
    const ScanResult result = importer.parseFromDirectory(path("Backup"));
    EXPECT_EQ(result.note, QString("Songs.db not found in this folder"));
    EXPECT_EQ(result.scanned, 0);
    EXPECT_THROW(importer.parseFromDirectory(path("gone")), PathNotFoundError);
}

TEST_F(EasyWorshipImporterTest, WithoutSongWordsEveryRowIsSkipped) {
    // The last argument leaves out SongWords.db. The row still counts as scanned, and the note
    // differs from the one for a missing Songs.db.
    writeEasyWorshipLibrary(data(), {{1, QString("u"), "A", rtf({"a"})}}, true);
    const ScanResult result = importer.parseFromDirectory(data());
    EXPECT_EQ(result.scanned, 1);
    EXPECT_TRUE(result.songs.empty());
    EXPECT_EQ(result.note, QString("No songs found in this folder"));
}

TEST_F(EasyWorshipImporterTest, AFileThatIsNoDatabaseFailsTheRead) {
    writeFile(data() + "/Songs.db", QByteArray(4096, 'x'));
    EXPECT_THROW(importer.parseFromDirectory(data()), SongDatabaseReadError);
    // With no rows to count, the file itself counts as 1. The folder "empty" is never created, and
    // counting there gives 0 instead of throwing.
    EXPECT_EQ(importer.countFilesAtPath(data()), 1) << "found, though unreadable";
    EXPECT_EQ(importer.countFilesAtPath(path("empty")), 0);
}

// Text before the first heading forms a section without a label, and a "\r\n" inside a section
// becomes "\n".
TEST(EasyWorshipSections, HeadingLinesCutAndLabel) {
    using Sections = std::vector<SongSection>;
    EXPECT_EQ(EasyWorshipImporter::splitIntoLabelledSections("Intro line\nChorus\nSing\r\nout\n"),
              (Sections{{std::nullopt, 0, "Intro line"}, {QString("Chorus"), 1, "Sing\nout"}}));
    EXPECT_EQ(EasyWorshipImporter::splitIntoLabelledSections("Just\nlyrics"),
              (Sections{{std::nullopt, 0, "Just\nlyrics"}}));
    EXPECT_EQ(EasyWorshipImporter::splitIntoLabelledSections("Verse 1\nBridge.\n"),
              (Sections{{std::nullopt, 0, "Verse 1\nBridge."}}))
        << "headings only: the whole text, unlabelled";
    EXPECT_TRUE(EasyWorshipImporter::splitIntoLabelledSections("").empty());
    // Closing ":", "-" and "." are cut together with the blanks before them. Words are capitalised
    // at blanks only, so "pre-chorus" becomes "Pre-chorus" while "PRE CHORUS" becomes "Pre
    // Chorus".
    struct Case {
        const char* line;
        const char* label;
    } cases[] = {{"VERSE 1:", "Verse 1"},
                 {"pre-chorus", "Pre-chorus"},
                 {"PRE CHORUS 2 -", "Pre Chorus 2"},
                 {"tag.", "Tag"}};
    for (const auto& c : cases)
        EXPECT_EQ(EasyWorshipImporter::normalizeSectionLabel(c.line), c.label);
}

// A 1 KB "Songs.db" whose song row claims a payload of 4 GB, its record header
// reaching past the page: a cursor allocates a table of the claimed overflow
// pages (63 MB) before it reads any. The connection's budget refuses that.
TEST_F(EasyWorshipImporterTest, ARowClaimingGigabytesCostsSqliteUnderEightMegabytes) {
    QFile finding(QStringLiteral(
        QV_SOURCE_DIR "/fuzz/findings/easyworship_songs/overflow-claim-63mb-song-row.bin"));
    ASSERT_TRUE(finding.open(QIODevice::ReadOnly));
    // The fuzz input: four bytes of length, then "Songs.db" alone.
    writeFile(path("Songs.db"), finding.readAll().mid(4));
    // The limit checked at the end rests on these budgets, so the test stops here if they are not
    // in force.
    ASSERT_TRUE(qv::db::allocationBudgetsActive());
    // Passing 1 resets SQLite's peak to the memory in use now. The reading at the end therefore
    // covers just the parse and the count, not what earlier tests used.
    sqlite3_memory_highwater(1);
    EXPECT_THROW(importer.parseFromDirectory(dir.path()), SongDatabaseReadError);
    EXPECT_EQ(importer.countFilesAtPath(dir.path()), 1) << "counting reads no record";
    EXPECT_LT(sqlite3_memory_highwater(0), 8 * 1024 * 1024);
}

} // namespace
} // namespace qv::songs
