/*
 * Tests the reader of .ewb Bible files from single bit fields up to whole files. The first tests
 * feed handmade bytes to the record, index and stream decoders; the later ones write a database
 * into a temporary directory and read it back through EwbFile or the header peek functions. Bad
 * record sizes surface as ArgumentError, while bad streams and files surface as FormatError, so
 * each kind has its own message helper. Several file tests also check EwbFile::openCount, a count
 * shared by all readers, which must be back at zero once a reader is gone, even after a failure.
 */
#include "features/bibles/ewb_reader.h"
#include "platform/db/untrusted_sqlite.h"
#include "support/ewb_writer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace qv::bibles;

namespace {

// Taking ints lets the calls list byte values in hex without a cast on each one; only the low
// eight bits of a value survive.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Builds one 8-byte record from two 32-bit words, each stored low byte first: v fills bytes 0 to 3
// and w bytes 4 to 7. For example, w = 0x00000404 puts 0x04 in bytes 4 and 5. The array has its
// full size from the start because the loop writes by index.
QByteArray le32Pair(quint32 v, quint32 w) {
    QByteArray out(8, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = char((v >> (8 * i)) & 0xFF);
        out[4 + i] = char((w >> (8 * i)) & 0xFF);
    }
    return out;
}

// Returns the message so that a test can compare its exact wording. Only ArgumentError is caught,
// so another exception type escapes and fails the test, and the fixed text at the end makes a call
// that does not throw show up as a mismatch.
QString errorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const qv::ArgumentError& e) {
        return e.message();
    }
    return QStringLiteral("<no ArgumentError>");
}

TEST(EwbRecordTest, WorkedExampleDecodesToOffset20Length42Chapter3Verse16) {
    // The first word is 0x0000502A: its low 10 bits give the length, 0x02A = 42, and the next 19
    // bits give the offset, 0x502A >> 10 = 20. The second word is 0x00000C40: dropping two bits
    // leaves 0x310, whose low byte 0x10 is verse 16 and whose next byte is chapter 3.
    const QByteArray record = bytes({0x2A, 0x50, 0x00, 0x00, 0x40, 0x0C, 0x00, 0x00});
    EXPECT_EQ(decodeEwbVersePosition(record), (EwbVerseSlice{20, 42}));
    EXPECT_EQ(decodeEwbVerseId(record), (EwbVerseId{3, 16}));
}

TEST(EwbRecordTest, BitFieldsIgnoreTheUnreadBits) {
    // All 32 bits of V set: the top three are not part of offset or length.
    EXPECT_EQ(decodeEwbVersePosition(le32Pair(0xFFFFFFFF, 0)), (EwbVerseSlice{524287, 1023}));
    // 0x404 >> 2 is 0x101, so the verse in bits 2 to 9 and the chapter in bits 10 to 17 are both
    // 1.
    EXPECT_EQ(decodeEwbVerseId(le32Pair(0, 0x00000404)), (EwbVerseId{1, 1}));
    // The lowest two bits and the bits above 17 of W never change the result.
    EXPECT_EQ(decodeEwbVerseId(le32Pair(0, 0x00000404 | 0x3 | 0xFFFC0000)), (EwbVerseId{1, 1}));
}

// Each decoder asks only for the bytes up to the end of its own word: the position needs the first
// four, the verse id needs all eight. Seven bytes are therefore still too short for the id.
TEST(EwbRecordTest, ShortRecordsFailWithTheirMessages) {
    EXPECT_EQ(errorOf([] {
                  decodeEwbVersePosition(bytes({1, 2, 3}));
              }),
              "verse_info record must be at least 4 bytes");
    EXPECT_EQ(errorOf([] {
                  decodeEwbVerseId(bytes({1, 2, 3, 4, 5, 6, 7}));
              }),
              "verse_info record must be at least 8 bytes");
    // Four bytes are enough for the position alone.
    EXPECT_EQ(decodeEwbVersePosition(bytes({0x2A, 0x50, 0, 0})), (EwbVerseSlice{20, 42}));
}

// The three slices adjoin, as 0 + 5 = 5 and 5 + 7 = 12, so a decoder that stepped by the wrong
// size would give visibly wrong offsets.
TEST(EwbVerseInfoTest, YieldsOneRecordPerEightBytesInBlobOrder) {
    const QByteArray blob = qv::test::ewbVerseRecord(0, 5, 1, 1) +
                            qv::test::ewbVerseRecord(5, 7, 1, 2) +
                            qv::test::ewbVerseRecord(12, 3, 2, 1);
    std::vector<EwbVerseRecord> records;
    for (const EwbVerseRecord& r : decodeEwbVerseInfo(blob))
        records.push_back(r);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (EwbVerseRecord{{0, 5}, {1, 1}}));
    EXPECT_EQ(records[1], (EwbVerseRecord{{5, 7}, {1, 2}}));
    EXPECT_EQ(records[2], (EwbVerseRecord{{12, 3}, {2, 1}}));
}

// Zero is a multiple of 8, so an empty blob passes the length check and the sequence simply ends
// at once.
TEST(EwbVerseInfoTest, EmptyBlobGivesNoRecord) {
    auto info = decodeEwbVerseInfo(QByteArray());
    EXPECT_FALSE(info.next().has_value());
}

// The length is checked lazily, when the first record is asked for. Callers must therefore expect
// the error inside their loop, which the second check covers with a range-for, and not at the call
// that creates the sequence.
TEST(EwbVerseInfoTest, TwelveByteBlobFailsOnFirstAdvanceNamingTheLength) {
    auto info = decodeEwbVerseInfo(QByteArray(12, '\0')); // creating it does not fail
    EXPECT_EQ(errorOf([&] { info.next(); }), "verse_info length 12 is not a multiple of 8");
    EXPECT_EQ(errorOf([&] {
                  for (const auto& r : decodeEwbVerseInfo(QByteArray(12, '\0')))
                      (void)r;
              }),
              "verse_info length 12 is not a multiple of 8");
}

TEST(EwbStreamTest, InflatesZlibAndDecodesUtf8WithReplacement) {
    // 0xC3 starts a two-byte UTF-8 character, but x cannot continue it. The lone byte must become
    // one U+FFFD while the x after it survives; the accented letter and the dash before it show
    // that valid multi-byte text is kept.
    const QByteArray utf8 = QStringLiteral("Génesis 1 — luz").toUtf8() + "\xC3" + "x";
    const QString text = decodeEwbBookText(qv::test::zlibCompress(utf8));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Génesis 1 — luz")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\uFFFDx")));
}

// Truncated and empty input must throw instead of returning whatever was inflated so far, since a
// partial text would leave verse slices pointing past its end.
TEST(EwbStreamTest, RejectsDamagedTruncatedRawAndOversizedStreams) {
    const QByteArray good = qv::test::zlibCompress(QByteArray(100'000, 'a'));
    EXPECT_THROW(inflateEwbStream("not a zlib stream"), qv::FormatError);
    EXPECT_THROW(inflateEwbStream(good.left(good.size() / 2)), qv::FormatError);
    EXPECT_THROW(inflateEwbStream(QByteArray()), qv::FormatError);
    // Raw deflate (no zlib header) is not this format.
    EXPECT_THROW(inflateEwbStream(good.mid(2)), qv::FormatError);
    // A stream that would inflate past its cap stops there instead of filling memory.
    EXPECT_THROW(inflateEwbStream(good, 50'000), qv::FormatError);
    // The cap is inclusive: output of exactly 100,000 bytes is accepted.
    EXPECT_EQ(inflateEwbStream(good, 100'000).size(), 100'000);
}

// Gives each test its own temporary directory, which is deleted with the fixture object. Tests can
// therefore reuse plain file names and compare directory listings without seeing files from
// another test.
class EwbFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};

TEST_F(EwbFileTest, PeekReadsTrimmedHeaderAndLeavesFileUntouched) {
    qv::test::EwbFixture fixture;
    fixture.name = QStringLiteral("  New Fixture Version \t");
    fixture.abbreviation = QStringLiteral(" NFV ");
    fixture.books.push_back(
        {QStringLiteral("Genesis"), {{1, 1, QStringLiteral("In the beginning")}}});
    qv::test::writeEwbFile(path("nfv.ewb"), fixture);
    QFile f(path("nfv.ewb"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The hash of the whole content and the directory listing are taken before the peek, so that
    // both can be compared afterwards. The file is closed in between and the same QFile is opened
    // again for the second hash.
    const QByteArray before = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    f.close();
    const auto filesBefore = QDir(dir.path()).entryList(QDir::Files);

    const auto header = peekEwbHeader(path("nfv.ewb"));
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->abbreviation, "NFV");
    EXPECT_EQ(header->name, "New Fixture Version");
    // The header is returned by value and stays usable, although the reader behind it has already
    // been closed.
    EXPECT_EQ(EwbFile::openCount(), 0);

    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore); // no journal or lock files
}

// A file that gives no header gives the reason too, in the operator's words.
TEST_F(EwbFileTest, PeekGivesNothingForUnusableFilesWithTheReasonAndClosesThem) {
    const QString wholePath = path(QStringLiteral("whole.ewb"));
    qv::test::writeEwbFile(wholePath, qv::test::generatedFullBible(QStringLiteral("TSB"),
                                                                   QStringLiteral("Test Bible")));
    QFile wholeFile(wholePath);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray whole = wholeFile.readAll();
    // Proves that the uncut file is readable, so that the failures of the cut copies below can
    // only come from the cutting.
    ASSERT_TRUE(peekEwbHeader(wholePath).has_value());
    // Returns a maker that writes the first percent of the file's bytes, rounded down. The maker
    // holds whole by reference, so it must not outlive this test body. Multiplying before dividing
    // matters, as percent / 100 alone would be zero in integer arithmetic.
    const auto cutAt = [&whole](int percent) {
        return [&whole, percent](const QString& p) {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(whole.left(whole.size() * percent / 100));
        };
    };

    // One unusable file: make writes it at the given path, and reason is the exact text expected
    // from inspectEwbHeader.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        QString reason;
    };
    const QString cutShort = QStringLiteral("the file is damaged or cut short");
    const std::vector<Case> cases = {
        {"blank abbreviation",
         [](const QString& p) {
             qv::test::EwbFixture f;
             f.abbreviation = QStringLiteral("   ");
             qv::test::writeEwbFile(p, f);
         },
         QStringLiteral("its header has no name or abbreviation")},
        {"blank name",
         [](const QString& p) {
             qv::test::EwbFixture f;
             f.name = QString();
             qv::test::writeEwbFile(p, f);
         },
         QStringLiteral("its header has no name or abbreviation")},
        {"no header row",
         [](const QString& p) {
             qv::test::EwbFixture f;
             f.headerRow = false;
             qv::test::writeEwbFile(p, f);
         },
         QStringLiteral("its header row is missing")},
        {"text file named .ewb",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("This is not a Bible, just some notes about one.\n");
         },
         QStringLiteral("it is not a Bible file (not a database)")},
        {"sqlite file without header table",
         [](const QString& p) {
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(p).constData(), &db);
             // The table has to be created for this case: SQLite writes a new database to disk
             // only when something changes in it, and without a table the file would stay empty
             // and not be a database with the wrong content.
             sqlite3_exec(db, "CREATE TABLE other (x)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         QStringLiteral("it holds no Bible header (not an EasyWorship Bible)")},
        {"a whole Bible cut at 30 %", cutAt(30), cutShort},
        {"a whole Bible cut at 60 %", cutAt(60), cutShort},
        {"a whole Bible cut at 95 %", cutAt(95), cutShort},
        {"missing file", [](const QString&) {}, QStringLiteral("the file cannot be opened")},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbered names keep the cases apart, and the check after the loop relies on them.
        const QString p = path(QStringLiteral("case%1.ewb").arg(i++));
        c.make(p);
        EXPECT_FALSE(peekEwbHeader(p).has_value());
        // Both entry points are tried on the same file. The peek reports only that there is no
        // header, while inspectEwbHeader adds the reason to show and a separate error text with
        // the detail.
        const EwbHeaderPeek peek = inspectEwbHeader(p);
        EXPECT_FALSE(peek.header.has_value());
        EXPECT_EQ(peek.reason, c.reason);
        EXPECT_FALSE(peek.error.isEmpty());
        EXPECT_FALSE(peek.error.contains(p)) << "the caller names the file";
        EXPECT_EQ(EwbFile::openCount(), 0);
    }
    // The missing file must stay the last case: with nine cases the name checked here is
    // case8.ewb, the one path for which make wrote nothing.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("case%1.ewb").arg(cases.size() - 1))))
        << "a read-only open must not create a missing file";
}

TEST_F(EwbFileTest, ReadsBookRowsInOrderWithNonBlobColumnsAbsent) {
    qv::test::EwbFixture fixture;
    fixture.books.push_back(
        {QStringLiteral("Genesis"),
         {{1, 1, QStringLiteral("In the beginning")}, {1, 2, QStringLiteral(". And the earth")}}});
    qv::test::EwbFixtureBook textStream{QStringLiteral("Exodus"), {{1, 1, QStringLiteral("Now")}}};
    // Stores this book's stream as text instead of a blob. The row must still be returned with its
    // name, but with no stream, because the reader passes on blob values only.
    textStream.streamAsText = true;
    fixture.books.push_back(textStream);
    // A book without a name must come back with an absent name and must not be dropped, which
    // would shift the rows after it.
    fixture.books.push_back({std::nullopt, {{1, 1, QStringLiteral("x")}}});
    qv::test::writeEwbFile(path("books.ewb"), fixture);

    EwbFile file(path("books.ewb"));
    const auto rows = file.readBooks();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].bookNum, 1);
    EXPECT_EQ(rows[0].bookName, QStringLiteral("Genesis"));
    // Both values are dereferenced below, so the test has to stop here if one is absent.
    ASSERT_TRUE(rows[0].stream && rows[0].verseInfo);
    const QString text = decodeEwbBookText(*rows[0].stream);
    EXPECT_EQ(text, "In the beginning. And the earth");
    // Cuts the decoded text with the offsets from the index, as a consumer of the reader would.
    // The first slice is 0 to 16 and the second starts at 16 with 15 characters, which together
    // cover all 31 characters of the book.
    std::vector<QString> slices;
    for (const auto& r : decodeEwbVerseInfo(*rows[0].verseInfo))
        slices.push_back(text.mid(r.slice.offset, r.slice.length));
    EXPECT_EQ(slices, (std::vector<QString>{"In the beginning", ". And the earth"}));
    EXPECT_EQ(rows[1].bookName, QStringLiteral("Exodus"));
    EXPECT_FALSE(rows[1].stream.has_value());
    EXPECT_FALSE(rows[2].bookName.has_value());
}

TEST_F(EwbFileTest, OpeningATextFileOrMissingTableFailsAndCloses) {
    {
        QFile f(path("notes.ewb"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    // Opening and reading stand in one block because SQLite may open a file without looking at its
    // content and notice only at the first read that it is no database. For the absent file the
    // constructor itself must throw.
    EXPECT_THROW(
        {
            EwbFile file(path("notes.ewb"));
            file.readHeaderRow();
        },
        qv::FormatError);
    EXPECT_THROW(EwbFile(path("absent.ewb")), qv::FormatError);
    EXPECT_EQ(EwbFile::openCount(), 0);
}

} // namespace

namespace {

// Writes an SQLite file with the given statements, outside the reader.
void writeDatabase(const QString& file, const QStringList& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    for (const QString& sql : statements)
        ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql.left(80).toStdString() << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Counterpart of errorOf for file and stream failures, with its own marker text when nothing was
// thrown.
QString failureOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const qv::FormatError& e) {
        return e.message();
    }
    return QStringLiteral("<no FormatError>");
}

} // namespace

// A damaged file may claim a huge blob, a huge schema or thousands of columns:
// the reader refuses them instead of allocating for them.
TEST_F(EwbFileTest, AFileBeyondTheLimitsIsRefusedNotAllocatedFor) {
    qv::test::EwbFixture fixture;
    qv::test::EwbFixtureBook big{QStringLiteral("Genesis"), {{1, 1, QStringLiteral("x")}}};
    // One byte over the limit, so the test fails if the comparison is off by one in the lenient
    // direction.
    big.rawStream = QByteArray(qv::db::kUntrustedMaxLength + 1, 'z');
    fixture.books.push_back(big);
    qv::test::writeEwbFile(path("big.ewb"), fixture);
    EXPECT_TRUE(failureOf([&] { EwbFile(path("big.ewb")).readBooks(); }).contains("too big"));

    QStringList columns;
    // The loop includes the limit itself and so makes one column more than is allowed.
    for (int i = 0; i <= qv::db::kUntrustedMaxColumns; ++i)
        columns << QStringLiteral("c%1").arg(i);
    // The header table here is valid and small, yet reading it must fail: SQLite parses the whole
    // schema before it runs the first query, so an oversized table elsewhere in the file is enough
    // to stop it.
    writeDatabase(path("wide.ewb"),
                  {"CREATE TABLE header(name, abbrev_name)", "INSERT INTO header VALUES('W','W')",
                   "CREATE TABLE wide(" + columns.join(',') + ")"});
    EXPECT_TRUE(
        failureOf([&] { EwbFile(path("wide.ewb")).readHeaderRow(); }).contains("too many columns"));

    // The quoted literal alone is as long as the SQL limit, so the full CREATE VIEW statement is
    // certain to exceed it.
    const QString longView = "CREATE VIEW v AS SELECT '" +
                             QString(qv::db::kUntrustedMaxSqlLength, QLatin1Char('a')) + "' AS t";
    writeDatabase(path("long.ewb"), {"CREATE TABLE header(name, abbrev_name)", longView});
    // Accepts any FormatError message and rules out only the marker that failureOf returns when
    // nothing was thrown.
    EXPECT_FALSE(failureOf([&] { EwbFile(path("long.ewb")).readHeaderRow(); }).startsWith("<no"));
    EXPECT_FALSE(peekEwbHeader(path("long.ewb")));
    EXPECT_EQ(EwbFile::openCount(), 0);

    // Within the limits the same shapes read normally.
    qv::test::EwbFixture fine;
    // Guards against limits so tight that they would refuse an ordinary file too.
    fine.books.push_back({QStringLiteral("Genesis"), {{1, 1, QStringLiteral("In the beginning")}}});
    qv::test::writeEwbFile(path("fine.ewb"), fine);
    EXPECT_EQ(EwbFile(path("fine.ewb")).readBooks().size(), 1u);
}

// A 2 KB file whose header row claims a payload of 2.4 GB, its record header
// reaching past the page: a cursor allocates a table of the claimed overflow
// pages (38 MB) before it reads any. The connection's budget refuses that.
TEST_F(EwbFileTest, ARecordClaimingGigabytesCostsSqliteUnderEightMegabytes) {
    const QString finding =
        QStringLiteral(QV_SOURCE_DIR "/fuzz/findings/ewb_file/overflow-claim-38mb-header.ewb");
    // Without this check a missing file would also give no header, and the peek below would pass
    // for the wrong reason.
    ASSERT_TRUE(QFile::exists(finding));
    ASSERT_TRUE(qv::db::allocationBudgetsActive());
    // Passing 1 resets SQLite's peak to the memory in use now, so that earlier tests do not count.
    // The call with 0 at the end reads the peak without resetting it and so covers all three reads
    // in between.
    sqlite3_memory_highwater(1);
    EXPECT_FALSE(peekEwbHeader(finding));
    EXPECT_EQ(failureOf([&] { EwbFile(finding).readHeaderRow(); }), "out of memory");
    EXPECT_TRUE(EwbFile(finding).readBooks().empty()) << "the damage is in the header table";
    EXPECT_LT(sqlite3_memory_highwater(0), 8 * 1024 * 1024);
    EXPECT_EQ(EwbFile::openCount(), 0);
}
