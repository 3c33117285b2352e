/*
 * Runs the .ewb importer against an SQLite database in a temporary directory and checks what ends
 * up in its tables. A test typically builds an in-memory fixture, damages parts of it, writes it
 * to disk, runs the import coroutine to its end and then reads the rows back with plain SQL, so
 * the importer's own report is checked against stored data. Much of the code concerns replacement:
 * a first import takes what a file can give, while a later import under the same abbreviation must
 * hold all the verses the stored one has or be refused. The fixture's database handle is shared by
 * the importer, the SQL helpers and, in one test, a reading repository, so they see the same
 * state.
 */
#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/json/json.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/ewb_importer.h"
#include "features/bibles/ewb_reader.h"
#include "features/bibles/local_bibles_repository.h"
#include "platform/db/database.h"
#include "platform/db/database_factory.h"
#include "platform/db/sqlite_factory.h"
#include "support/ewb_writer.h"
#include "support/test_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace qv::bibles;
using qv::test::EwbFixture;
using qv::test::EwbFixtureBook;

namespace {

// Reads the whole file into memory to hash it. A file that cannot be opened gives an empty array,
// not a test failure.
QByteArray sha256(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Turns the outcome of an import into a string: the exception's text on failure, an empty string
// on success. The path is taken by value so that the coroutine frame owns it across suspension.
// The importer is only pointed to and must outlive the task.
QCoro::Task<QString> importError(EwbImporter* importer, QString path) {
    try {
        co_await importer->importFile(path);
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// directory and its own database file, and no version row leaks from one test to the next.
class EwbImporterTest : public ::testing::Test {
protected:
    // The factory is installed before the database is opened and, in TearDown, removed only after
    // it is closed, so the open database lies entirely within the factory's time. Keep that
    // nesting when adding steps.
    void SetUp() override {
        qv::db::setDatabaseFactory(qv::db::createSqliteFactory());
        database = qv::test::run(BiblesDb::openAt(dir.filePath(QStringLiteral("bibles.db"))));
    }
    void TearDown() override {
        qv::test::run(database->close());
        qv::db::setDatabaseFactory(nullptr);
    }
    // Wraps the already open database in a task, the form in which the importer and the repository
    // ask for it. The pointer is a by-value parameter, so the coroutine frame holds its own share
    // of the database.
    static QCoro::Task<std::shared_ptr<qv::db::Database>>
    ready(std::shared_ptr<qv::db::Database> db) {
        co_return db;
    }
    EwbImporter importer() {
        // The lambda is an ordinary function that calls a coroutine, not a coroutine itself. If it
        // were one, its capture would live in the closure and could be gone when the body resumed;
        // passing db as an argument copies it into the frame.
        return EwbImporter([db = database] { return ready(db); });
    }
    // Returns the full path so that a call can be nested directly inside importFile. Tests that
    // loop over cases number their names to give each case its own file.
    QString write(const QString& name, const EwbFixture& fixture) {
        const QString path = dir.filePath(name);
        qv::test::writeEwbFile(path, fixture);
        return path;
    }
    qv::db::Rows query(const QString& sql, qv::db::Args args = {}) {
        return qv::test::run(database->rawQuery(sql, std::move(args)));
    }
    // "book chapter:verse text" of every stored verse, in order.
    QStringList verses(qint64 versionId) {
        // Ordering by row id gives the order of insertion, not the order of a Bible, so
        // comparisons with this list also check the order in which the importer wrote. The verse
        // text is substituted last, which keeps a percent sequence inside it from being taken for
        // a placeholder.
        QStringList out;
        for (const auto& row :
             query(QStringLiteral("SELECT book, chapter, verse, content FROM bible_verses "
                                  "WHERE version_id = ? ORDER BY id"),
                   qv::db::params(versionId)))
            out << QStringLiteral("%1 %2:%3 %4")
                       .arg(row.text(QStringLiteral("book")))
                       .arg(row.integer(QStringLiteral("chapter")))
                       .arg(row.integer(QStringLiteral("verse")))
                       .arg(row.text(QStringLiteral("content")));
        return out;
    }
    // Filters by abbreviation only, whatever the source, so the rows of an unfinished import count
    // too. That is why a failed write is later expected to show two ids here. No match gives an
    // empty vector, so callers check the size before indexing.
    std::vector<qint64> versionIds(const QString& abbreviation) {
        std::vector<qint64> ids;
        for (const auto& row :
             query(QStringLiteral("SELECT id FROM bible_versions WHERE abbreviation = ?"),
                   qv::db::params(abbreviation)))
            ids.push_back(row.integer(QStringLiteral("id")));
        return ids;
    }

    // Declared before the database on purpose of lifetime: members are destroyed in reverse order,
    // so the database handle is released before the directory and its files are removed.
    QTemporaryDir dir;
    std::shared_ptr<qv::db::Database> database;
};

// The common input: two books with seven verses in all, five and two. Names carry stray blanks and
// are in Spanish, so a correct import has to trim them and map them to "Genesis" and "Psalms".
EwbFixture twoBooks() {
    EwbFixture f;
    f.name = QStringLiteral(" Nueva Version ");
    f.abbreviation = QStringLiteral("NIV");
    // The slices do not start where the verses do: the tail of a verse sits at the head of the
    // next slice. "And God sai" is completed by the "d" that opens 1:4, and 1:4 gets its closing
    // quote from the slice of 2:1, across a chapter boundary. The other marks test cleaning: "#I",
    // the "\1:2\" reference, the bar and the lone asterisk vanish, while *was* becomes [was].
    f.books.push_back(EwbFixtureBook{
        QStringLiteral("Génesis"),
        {{1, 1, QStringLiteral("#IIn the beginning God created the heaven")},
         {1, 2,
          QStringLiteral(". \\1:2\\And the earth was without form; and darkness *was* upon "
                         "the deep")},
         {1, 3, QStringLiteral(". And God sai")},
         {1, 4, QStringLiteral("d Let there be light | *")},
         {2, 1, QStringLiteral("\" Thus the heavens were finished.")}}});
    // The opening period belongs to no verse of this book. Genesis 2:1 already ends in a period,
    // so carrying this one back would show as "finished..". The semicolon before 23:2, in
    // contrast, must move to the end of 23:1.
    f.books.push_back(EwbFixtureBook{QStringLiteral("  Salmos "),
                                     {{23, 1, QStringLiteral(". The LORD *is* my shepherd")},
                                      {23, 2, QStringLiteral("; He maketh me to lie down.")}}});
    return f;
}

TEST_F(EwbImporterTest, ImportsVersesCleanedJoinedAndMappedLeavingTheFileUnchanged) {
    const QString path = write(QStringLiteral("niv.ewb"), twoBooks());
    // Taken before the import so that the later comparison proves the source file was only read,
    // byte for byte.
    const QByteArray hashBefore = sha256(path);
    std::vector<EwbImportProgress> progress;
    auto imp = importer();
    const EwbImportResult result = qv::test::run(
        imp.importFile(path, [&](const EwbImportProgress& p) { progress.push_back(p); }));

    EXPECT_EQ(result.abbreviation, "NIV");
    EXPECT_EQ(result.versesImported, 7);
    EXPECT_EQ(result.booksSkipped, 0);
    EXPECT_EQ(sha256(path), hashBefore);
    // No reader may still be open once the task has finished; the failure tests make the same
    // check after an exception.
    EXPECT_EQ(EwbFile::openCount(), 0);

    const auto rows = query(QStringLiteral("SELECT id, name, abbreviation, year, source, "
                                           "imported_at FROM bible_versions"));
    // An ASSERT rather than an EXPECT, because the lines below index the first row and must not
    // run on an empty result.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(QStringLiteral("name")), "Nueva Version");
    // The fixture sets no year. The kjv test below changes nothing but the abbreviation and
    // expects another year, so the value does not come from a field set here.
    EXPECT_EQ(rows[0].integer(QStringLiteral("year")), 1978);
    EXPECT_EQ(rows[0].text(QStringLiteral("source")), "easyworship");
    EXPECT_GT(rows[0].integer(QStringLiteral("imported_at")), 0);

    EXPECT_EQ(verses(rows[0].integer(QStringLiteral("id"))),
              (QStringList{
                  "Genesis 1:1 In the beginning God created the heaven.",
                  "Genesis 1:2 And the earth was without form; and darkness [was] upon the deep.",
                  "Genesis 1:3 And God said",
                  "Genesis 1:4 Let there be light\"",
                  "Genesis 2:1 Thus the heavens were finished.",
                  // The carry of a book's first verse never reaches the previous book.
                  "Psalms 23:1 The LORD [is] my shepherd;",
                  "Psalms 23:2 He maketh me to lie down.",
              }));

    // One report per book, numbered from 1, with a running total of verses: 5 after Genesis, then
    // 5 + 2 = 7 after Psalms.
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[0].bookIndex, 1);
    EXPECT_EQ(progress[0].totalBooks, 2);
    EXPECT_EQ(progress[0].versesSoFar, 5);
    EXPECT_EQ(progress[1].bookIndex, 2);
    EXPECT_EQ(progress[1].versesSoFar, 7);
    EXPECT_EQ(progress[1].abbreviation, "NIV");
}

// A different id shows that the second import wrote a new version instead of updating the old one
// in place. Ids held from before an import are therefore stale afterwards.
TEST_F(EwbImporterTest, ImportingTwiceLeavesOneVersionWithANewId) {
    const QString path = write(QStringLiteral("niv.ewb"), twoBooks());
    auto imp = importer();
    qv::test::run(imp.importFile(path));
    const auto first = versionIds(QStringLiteral("NIV"));
    qv::test::run(imp.importFile(path));
    const auto second = versionIds(QStringLiteral("NIV"));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(first[0], second[0]);
    EXPECT_EQ(verses(second[0]).size(), 7);
    // Counts verses with no version filter. Rows left behind under the deleted id would make this
    // 14, which a query by the new id could not reveal.
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) AS n FROM bible_verses"))[0].integer(
                  QStringLiteral("n")),
              7);
}

TEST_F(EwbImporterTest, ImportKeepsOtherSourcesOfTheSameAbbreviation) {
    // Inserted by plain SQL so that its source differs from the importer's. Replacement must look
    // at the source as well as the abbreviation, or this row would be lost.
    qv::test::run(database->execute(
        QStringLiteral("INSERT INTO bible_versions (name, abbreviation, year, source, "
                       "imported_at) VALUES ('King James Version', 'KJV', 1611, 'bundled', 1)")));
    EwbFixture f = twoBooks();
    // Lower case checks two things: the abbreviation is stored as the file spells it, and the year
    // is still found to be 1611.
    f.abbreviation = QStringLiteral("kjv");
    auto imp = importer();
    qv::test::run(imp.importFile(write(QStringLiteral("kjv.ewb"), f)));
    const auto rows = query(QStringLiteral("SELECT abbreviation, year, source FROM bible_versions "
                                           "ORDER BY id"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text(QStringLiteral("source")), "bundled");
    EXPECT_EQ(rows[1].text(QStringLiteral("abbreviation")), "kjv");
    EXPECT_EQ(rows[1].integer(QStringLiteral("year")), 1611);
}

// Eight rows, each with its own condition. Genesis and Deuteronomy give a verse each. Five are
// skipped: Exodus, Leviticus, Numbers and the two without a usable name. Joshua gives nothing yet
// is not skipped. Adding or moving a row shifts the indexes expected below.
TEST_F(EwbImporterTest, DamagedBooksAreSkippedAloneAndCounted) {
    EwbFixture f;
    f.abbreviation = QStringLiteral("ESV");
    const auto book = [](const char* name, const char* text) {
        return EwbFixtureBook{QString::fromUtf8(name), {{1, 1, QString::fromUtf8(text)}}};
    };
    f.books.push_back(book("Genesis", "In the beginning"));
    EwbFixtureBook badStream = book("Exodus", "Now these");
    badStream.rawStream = QByteArray("definitely not zlib");
    f.books.push_back(badStream);
    EwbFixtureBook badInfo = book("Leviticus", "And the LORD");
    badInfo.rawVerseInfo = QByteArray(12, '\0');
    f.books.push_back(badInfo);
    EwbFixtureBook textStream = book("Numbers", "And the LORD spake");
    // Unlike the two damaged books before it, this row is expected to be passed over without a
    // progress report, as the nameless rows are, yet it is still listed among the damaged books
    // because it has a name.
    textStream.streamAsText = true;
    f.books.push_back(textStream);
    f.books.push_back(EwbFixtureBook{QStringLiteral("   "), {{1, 1, QStringLiteral("x")}}});
    f.books.push_back(EwbFixtureBook{std::nullopt, {{1, 1, QStringLiteral("x")}}});
    EwbFixtureBook beyond = book("Deuteronomy", "These be the words");
    // The book keeps its good record and gains one that reaches too far. The good verse is stored
    // and the book is not counted as skipped, but it is listed as damaged, so the two results have
    // to be kept apart.
    beyond.extraVerseInfo = qv::test::ewbVerseRecord(10, 500, 1, 2); // ends past the text
    f.books.push_back(beyond);
    f.books.push_back(book("Joshua", ". \r\n")); // only carry: nothing stored, not skipped

    std::vector<int> reported;
    auto imp = importer();
    const auto result = qv::test::run(
        imp.importFile(write(QStringLiteral("esv.ewb"), f),
                       [&](const EwbImportProgress& p) { reported.push_back(p.bookIndex); }));
    // Skipped and damaged overlap without being equal: Deuteronomy is damaged but not skipped, and
    // the two nameless rows are skipped but not listed as damaged. Of eight rows, the six with
    // names count as named.
    EXPECT_EQ(result.booksSkipped, 5);
    EXPECT_EQ(result.versesImported, 2);
    // Named books that could not be read whole, a verse pointing past its
    // book's text included; rows without a name are counted only.
    EXPECT_EQ(result.damagedBooks, (QStringList{"Exodus", "Leviticus", "Numbers", "Deuteronomy"}));
    EXPECT_EQ(result.namedBooks, 6);
    // Unusable rows are skipped without a report; failed books report.
    EXPECT_EQ(reported, (std::vector<int>{1, 2, 3, 7, 8}));
    const auto ids = versionIds(QStringLiteral("ESV"));
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(verses(ids[0]),
              (QStringList{"Genesis 1:1 In the beginning", "Deuteronomy 1:1 These be the words"}));
}

// The earlier import must succeed first, since its id and verses are the reference that each
// failing file is compared with.
TEST_F(EwbImporterTest, AFileThatYieldsNoVerseFailsAndKeepsTheEarlierImport) {
    auto imp = importer();
    qv::test::run(imp.importFile(write(QStringLiteral("niv.ewb"), twoBooks())));
    const auto earlier = versionIds(QStringLiteral("NIV"));
    ASSERT_EQ(earlier.size(), 1u);
    const QStringList earlierVerses = verses(earlier[0]);
    ASSERT_EQ(earlierVerses.size(), 7);

    // The function is applied to both books of a fresh fixture, so no book is left that could give
    // a verse.
    struct Case {
        const char* name;
        std::function<void(EwbFixtureBook&)> damage;
    };
    // Three routes to an empty result. The first data begins with zlib's usual header bytes, so
    // the header alone does not give it away. The second is a verse table of seven bytes. In the
    // third both parts are readable, but each slice is only punctuation for the verse before, so
    // no verse has text of its own.
    const std::vector<Case> cases = {
        {"streams that do not inflate",
         [](EwbFixtureBook& b) { b.rawStream = QByteArray("x\x9c not a zlib stream"); }},
        {"verse tables of a foreign layout", [](EwbFixtureBook& b) { b.rawVerseInfo = "1234567"; }},
        {"books of carry-over only",
         [](EwbFixtureBook& b) {
             for (auto& v : b.verses)
                 v.slice = QStringLiteral(". ");
         }},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EwbFixture damaged = twoBooks();
        for (EwbFixtureBook& b : damaged.books)
            c.damage(b);
        std::vector<EwbImportProgress> progress;
        auto onProgress = [&](const EwbImportProgress& p) { progress.push_back(p); };
        const QString path = write(QStringLiteral("damaged%1.ewb").arg(i++), damaged);
        // Only FormatError is caught, so another type of exception escapes and fails the test.
        // ADD_FAILURE records a wrong success and lets the checks after the block run.
        try {
            qv::test::run(imp.importFile(path, onProgress));
            ADD_FAILURE() << "reported as imported";
        } catch (const qv::FormatError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(".ewb yielded no verse"))
                << e.what();
        }
        // Both books are reported even though neither gave a verse: the import goes through the
        // whole file before it decides that it has failed.
        EXPECT_EQ(progress.size(), 2u);
        EXPECT_EQ(versionIds(QStringLiteral("NIV")), earlier);
        EXPECT_EQ(verses(earlier[0]), earlierVerses);
        EXPECT_EQ(EwbFile::openCount(), 0);
    }

    // A file with one readable book of the earlier two keeps the earlier
    // import too, and names the book it could not read.
    EwbFixture oneGood = twoBooks();
    // Now one book is readable, so this is no longer an empty file. It fails for another reason:
    // storing it would lose Genesis, and the error carries the details as fields as well as text.
    oneGood.books[0].rawStream = QByteArray("not zlib");
    try {
        qv::test::run(imp.importFile(write(QStringLiteral("half.ewb"), oneGood)));
        ADD_FAILURE() << "replaced a two-book version with a one-book one";
    } catch (const EwbEarlierVersionKept& e) {
        EXPECT_EQ(e.abbreviation, "NIV");
        EXPECT_EQ(e.missingBooks, QStringList{"Genesis"});
        EXPECT_EQ(e.earlierBooks, 2);
        EXPECT_STREQ(e.what(), "1 of 2 books could not be read (Genesis); the earlier NIV is kept");
    }
    EXPECT_EQ(versionIds(QStringLiteral("NIV")), earlier);
    EXPECT_EQ(verses(earlier[0]), earlierVerses);
    // An import in progress keeps its rows under the source 'importing:easyworship', so this query
    // would find the remains of a refused one.
    EXPECT_TRUE(query(QStringLiteral("SELECT id FROM bible_versions WHERE source <> 'easyworship'"))
                    .empty())
        << "nothing of the dropped text is left behind";
}

// A version is replaced only by a file that gives at least as many books; a
// file with unreadable books that still gives as many replaces it, and one
// that gives fewer keeps it and names what it lacks, in book order.
TEST_F(EwbImporterTest, AFileYieldingFewerBooksKeepsTheEarlierVersion) {
    EwbFixture three = twoBooks();
    // Stored as "John", which brings the version to 7 + 1 = 8 verses.
    three.books.push_back(
        EwbFixtureBook{QStringLiteral("Juan"), {{3, 16, QStringLiteral("For God so loved")}}});
    auto imp = importer();
    qv::test::run(imp.importFile(write(QStringLiteral("three.ewb"), three)));
    const auto earlier = versionIds(QStringLiteral("NIV"));
    ASSERT_EQ(earlier.size(), 1u);

    // Damages the first book by its text and the last by its verse table, leaving Psalms alone:
    // one book against three. The damaged ones are reported under their mapped names.
    EwbFixture oneOfThree = three;
    oneOfThree.books[0].rawStream = QByteArray("not zlib");
    oneOfThree.books[2].rawVerseInfo = QByteArray("1234567");
    try {
        qv::test::run(imp.importFile(write(QStringLiteral("one.ewb"), oneOfThree)));
        ADD_FAILURE() << "replaced a three-book version with a one-book one";
    } catch (const EwbEarlierVersionKept& e) {
        EXPECT_EQ(e.missingBooks, (QStringList{"Genesis", "John"}));
        EXPECT_EQ(e.earlierBooks, 3);
    }
    EXPECT_EQ(versionIds(QStringLiteral("NIV")), earlier);
    EXPECT_EQ(verses(earlier[0]).size(), 8);

    // Four books of which one is unreadable: as many books as before, but
    // Psalms, which the earlier version has, is not among them. The earlier
    // version stays.
    EwbFixture fourOneBad = three;
    // Genesis, John and Acts can be read, which is three books against the earlier three. A check
    // that compared only the number of books would accept this file.
    fourOneBad.books.push_back(
        EwbFixtureBook{QStringLiteral("Hechos"), {{1, 1, QStringLiteral("The former treatise")}}});
    fourOneBad.books[1].rawStream = QByteArray("not zlib");
    try {
        qv::test::run(imp.importFile(write(QStringLiteral("four.ewb"), fourOneBad)));
        ADD_FAILURE() << "replaced a version holding Psalms with one that does not";
    } catch (const EwbEarlierVersionKept& e) {
        EXPECT_EQ(e.missingBooks, QStringList{"Psalms"});
        ASSERT_EQ(e.shortfalls.size(), 1u);
        // Reads as book, verses missing, verses the earlier version had: both of the two verses of
        // Psalms would go.
        EXPECT_EQ(e.shortfalls[0], (EwbBookShortfall{"Psalms", 2, 2}));
    }
    EXPECT_EQ(versionIds(QStringLiteral("NIV")), earlier);
    EXPECT_EQ(verses(earlier[0]).size(), 8);

    // Every earlier book and one more: the new text replaces the earlier one.
    EwbFixture four = three;
    // Nothing earlier is lost and Acts is added, so the count rises from 8 to 9.
    four.books.push_back(
        EwbFixtureBook{QStringLiteral("Hechos"), {{1, 1, QStringLiteral("The former treatise")}}});
    const auto result = qv::test::run(imp.importFile(write(QStringLiteral("more.ewb"), four)));
    EXPECT_EQ(result.booksSkipped, 0);
    EXPECT_TRUE(result.damagedBooks.isEmpty());
    const auto now = versionIds(QStringLiteral("NIV"));
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], earlier[0]);
    EXPECT_EQ(verses(now[0]).size(), 9);
}

// What each version holds is compared verse by verse: a file that gives every
// book but not every verse of one chapter keeps the earlier version, and one
// whose books are as whole as before replaces it even when it reads them in
// another order.
TEST_F(EwbImporterTest, AVersionIsReplacedOnlyByATextHoldingEveryVerseItHad) {
    // Fills chapter by chapter, so verse v of chapter c sits at index (c - 1) * perChapter + v -
    // 1; the cases below rely on this. Each slice ends with its own period, so removing a verse
    // does not change the text of its neighbours.
    const auto book = [](const char* name, int chapters, int perChapter) {
        EwbFixtureBook b{QString::fromUtf8(name), {}};
        for (int c = 1; c <= chapters; ++c)
            for (int v = 1; v <= perChapter; ++v)
                b.verses.push_back({c, v, QStringLiteral("Verse %1 of %2. ").arg(v).arg(c)});
        return b;
    };
    EwbFixture earlierFile;
    earlierFile.abbreviation = QStringLiteral("WEB");
    // Ruth has 4 * 5 = 20 verses and Jonah 4 * 3 = 12, together the 32 that must survive each
    // refused import.
    earlierFile.books = {book("Ruth", 4, 5), book("Jonah", 4, 3)};
    auto imp = importer();
    qv::test::run(imp.importFile(write(QStringLiteral("web.ewb"), earlierFile)));
    const auto earlier = versionIds(QStringLiteral("WEB"));
    ASSERT_EQ(earlier.size(), 1u);

    struct Case {
        const char* name;
        std::function<void(EwbFixture&)> change;
        std::vector<EwbBookShortfall> shortfalls; // empty: replaces
    };
    // Index 4 of Jonah is 2:2. Cutting Ruth to 15 verses removes the five of chapter 4. Index 19
    // of Ruth is 4:5; renumbered to 4:6 it leaves 20 verses, yet 4:5 is missing, so equal counts
    // are not enough. "Verse 1 of 1. " has 14 characters, so 40 characters hold two whole verses,
    // and 20 - 2 = 18 and 12 - 2 = 10 are lost.
    const std::vector<Case> cases = {
        {"one verse of one chapter less",
         [](EwbFixture& f) { f.books[1].verses.erase(f.books[1].verses.begin() + 4); },
         {{"Jonah", 1, 12}}},
        {"a chapter less", [](EwbFixture& f) { f.books[0].verses.resize(15); }, {{"Ruth", 5, 20}}},
        {"as many verses, one of them another verse",
         [](EwbFixture& f) { f.books[0].verses[19].verse = 6; },
         {{"Ruth", 1, 20}}},
        {"the last part of every book's text cut away",
         [](EwbFixture& f) {
             for (EwbFixtureBook& b : f.books)
                 b.textKept = 40;
         },
         {{"Ruth", 18, 20}, {"Jonah", 10, 12}}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its own copy. As each import is refused, all cases are measured
        // against the same stored version.
        EwbFixture changed = earlierFile;
        c.change(changed);
        try {
            qv::test::run(imp.importFile(write(QStringLiteral("changed%1.ewb").arg(i++), changed)));
            ADD_FAILURE() << "replaced the earlier version with less";
        } catch (const EwbEarlierVersionKept& e) {
            EXPECT_EQ(e.shortfalls, c.shortfalls);
            EXPECT_EQ(e.earlierBooks, 2);
        }
        EXPECT_EQ(versionIds(QStringLiteral("WEB")), earlier);
        EXPECT_EQ(verses(earlier[0]).size(), 32);
    }

    // With the books swapped, Jonah is written first. A comparison by position would see different
    // verses throughout; by book, chapter and verse nothing is missing, so the new id must appear.
    EwbFixture reordered = earlierFile;
    std::swap(reordered.books[0], reordered.books[1]);
    qv::test::run(imp.importFile(write(QStringLiteral("reordered.ewb"), reordered)));
    const auto now = versionIds(QStringLiteral("WEB"));
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], earlier[0]);
    EXPECT_EQ(verses(now[0]).size(), 32);
}

// A copy of a whole Bible whose text is cut short: all 66 books are there and
// their texts still inflate, but the verse tables of books 1 to 60 point past
// the end of them. Over the whole version it changes nothing and names the 60
// books; as a first import it gives what it can and names them too.
TEST_F(EwbImporterTest, ABibleWhoseTextIsCutShortNeverReplacesTheWholeOne) {
    const EwbFixture whole =
        qv::test::generatedFullBible(QStringLiteral("TSB"), QStringLiteral("Test Study Bible"));
    // Only the kept text is shortened; the verse tables stay as they are, so many of their records
    // now point beyond the text. The last six books stay whole.
    EwbFixture cut = whole;
    QStringList cutBooks;
    for (size_t b = 0; b < 60; ++b) {
        cut.books[b].textKept = 1000;
        cutBooks << qv::test::canonicalBookOrder().at(b);
    }
    const QString cutPath = write(QStringLiteral("TSB-cut.ewb"), cut);
    auto imp = importer();

    // With no version stored under this abbreviation there is nothing to protect, so the same file
    // that is refused further down is accepted here. No book counts as skipped, although 60 are
    // listed as damaged.
    const auto first = qv::test::run(imp.importFile(cutPath));
    EXPECT_EQ(first.damagedBooks.join(", ").toStdString(), cutBooks.join(", ").toStdString());
    EXPECT_EQ(first.namedBooks, 66);
    EXPECT_EQ(first.booksSkipped, 0);
    EXPECT_LT(first.versesImported, 31'102);
    const auto damaged = versionIds(QStringLiteral("TSB"));
    ASSERT_EQ(damaged.size(), 1u);

    // The whole file replaces the damaged first import...
    const auto result = qv::test::run(imp.importFile(write(QStringLiteral("TSB.ewb"), whole)));
    // The whole file holds all that the damaged import had, so the rule that guards a good version
    // does not stand in the way of repairing a poor one.
    EXPECT_EQ(result.versesImported, 31'102);
    EXPECT_TRUE(result.damagedBooks.isEmpty());
    const auto earlier = versionIds(QStringLiteral("TSB"));
    ASSERT_EQ(earlier.size(), 1u);
    EXPECT_NE(earlier[0], damaged[0]);
    const QStringList wholeVerses = verses(earlier[0]);
    ASSERT_EQ(wholeVerses.size(), 31'102);

    // ...and the damaged one never replaces the whole one again.
    try {
        // The same path as in the first import: the file has not changed, only what is stored, and
        // that alone turns acceptance into refusal.
        qv::test::run(imp.importFile(cutPath));
        ADD_FAILURE() << "a text cut short replaced the whole version";
    } catch (const EwbEarlierVersionKept& e) {
        EXPECT_EQ(e.abbreviation, "TSB");
        EXPECT_EQ(e.missingBooks.join(", ").toStdString(), cutBooks.join(", ").toStdString());
        EXPECT_EQ(e.earlierBooks, 66);
        ASSERT_EQ(e.shortfalls.size(), 60u);
        // Shortfalls come in book order, so Genesis is first. With more than 1500 of its 1533
        // verses missing, fewer than 33 were found in the text that was kept.
        EXPECT_EQ(e.shortfalls[0].book, "Genesis");
        EXPECT_EQ(e.shortfalls[0].earlierVerses, 1533);
        EXPECT_GT(e.shortfalls[0].missingVerses, 1500);
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("60 of 66 books could not be read "
                                                           "(Genesis, Exodus, Leviticus, "))
            << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Ezekiel, Daniel, Hosea, Joel, Amos, "
                                                         "Obadiah, Jonah, Micah, Nahum, "
                                                         "Habakkuk, Zephaniah, Haggai, "
                                                         "Zechariah, Malachi, Matthew"))
            << "every book named, none cut off";
    }
    EXPECT_EQ(versionIds(QStringLiteral("TSB")), earlier);
    EXPECT_EQ(verses(earlier[0]), wholeVerses);
    EXPECT_TRUE(query(QStringLiteral("SELECT id FROM bible_versions WHERE source <> 'easyworship'"))
                    .empty())
        << "nothing of the dropped text is left behind";
}

// A book the database refuses to store ends the import with the database's
// error instead of being counted as skipped: the earlier version stays whole,
// and the unlisted rows mark the import as unfinished until it runs again.
TEST_F(EwbImporterTest, ABookTheDatabaseCannotStoreEndsTheImportAndKeepsTheEarlierVersion) {
    const QString path = write(QStringLiteral("niv.ewb"), twoBooks());
    auto imp = importer();
    qv::test::run(imp.importFile(path));
    const auto earlier = versionIds(QStringLiteral("NIV"));
    ASSERT_EQ(earlier.size(), 1u);
    const QStringList earlierVerses = verses(earlier[0]);

    // The trigger lets Genesis through and stops the first verse of Psalms, so the failure comes
    // when part of the new text has already been written. ABORT undoes only the failing statement,
    // which leaves rows behind to be checked.
    qv::test::run(database->execute(
        QStringLiteral("CREATE TRIGGER refuse_psalms BEFORE INSERT ON bible_verses "
                       "WHEN NEW.book = 'Psalms' BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    const QString error = qv::test::run(importError(&imp, path));
    EXPECT_TRUE(error.contains(QLatin1String("disk is full"))) << error.toStdString();
    EXPECT_EQ(versionIds(QStringLiteral("NIV")).size(), 2u) << "the earlier and the unfinished";
    // The finished version is found by its exact source, so the unfinished row with the same
    // abbreviation cannot be mistaken for it.
    EXPECT_EQ(query(QStringLiteral("SELECT id FROM bible_versions WHERE source = 'easyworship'"))
                  .at(0)
                  .integer(QStringLiteral("id")),
              earlier[0]);
    EXPECT_EQ(verses(earlier[0]), earlierVerses);
    EXPECT_EQ(query(QStringLiteral("SELECT abbreviation FROM bible_versions WHERE source = "
                                   "'importing:easyworship'"))
                  .size(),
              1u);

    qv::test::run(database->execute(QStringLiteral("DROP TRIGGER refuse_psalms")));
    // The same importer object runs again after its failure, so an error must not leave it
    // unusable. This run replaces the earlier version and clears the unfinished one, taking the
    // ids under NIV from two to one.
    qv::test::run(imp.importFile(path));
    const auto now = versionIds(QStringLiteral("NIV"));
    ASSERT_EQ(now.size(), 1u) << "the unfinished rows are gone with the finished import";
    EXPECT_EQ(verses(now[0]), earlierVerses);
}

// While a new text is written, the program's readers see the earlier version,
// under its id, whole; once the import ends they see the new one alone.
TEST_F(EwbImporterTest, ReadersSeeTheEarlierVersionUntilTheNewOneIsWhole) {
    const QString path = write(QStringLiteral("niv.ewb"), twoBooks());
    auto imp = importer();
    qv::test::run(imp.importFile(path));
    const qint64 earlier = versionIds(QStringLiteral("NIV")).at(0);
    // Reads through the same open database as the importer, so what it sees midway depends on how
    // the importer marks its rows and not on a separate connection.
    LocalBiblesRepository local([db = database] { return ready(db); });

    std::vector<BibleVersion> listedMidway;
    ChapterVerses psalmMidway;
    bool readMidway = false;
    // The closure captures by reference and its coroutine runs after the callback has returned, so
    // the closure and the captured locals must stay alive until it ends. The flag is set last,
    // once both results are in place.
    auto readBetweenBooks = [&]() -> QCoro::Task<> {
        listedMidway = co_await local.listVersions();
        psalmMidway = co_await local.fetchChapter(QStringLiteral("Psalms"), 23, earlier);
        readMidway = true;
    };
    // The callback is a plain function and cannot await, so the reads are spawned. At index 1
    // Genesis has been handled and Psalms is still to come, which makes Psalm 23 the telling
    // chapter to read.
    auto onProgress = [&](const EwbImportProgress& p) {
        if (p.bookIndex == 1)
            qv::spawn(readBetweenBooks());
    };
    qv::test::run(imp.importFile(path, onProgress));
    // The end of the import says nothing about the spawned reads, so they are waited for
    // separately before their results are examined.
    ASSERT_TRUE(qv::test::waitUntil([&] { return readMidway; }));
    ASSERT_EQ(listedMidway.size(), 1u);
    EXPECT_EQ(listedMidway[0].id, earlier);
    EXPECT_EQ(psalmMidway.size(), 2u);

    const auto after = qv::test::run(local.listVersions());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0].id, earlier);
    EXPECT_EQ(qv::test::run(local.fetchChapter(QStringLiteral("Psalms"), 23, *after[0].id)).size(),
              2u);
}

// The books a file names, without reading their texts: damaged texts count,
// blank names and a second row of the same book do not.
TEST_F(EwbImporterTest, ABookCountIsTheDistinctNamedBooksOfTheFile) {
    // Five rows, two distinct books. Genesis counts despite its damaged text, the blank and the
    // absent name do not, and "Psalms" is the same book as "  Salmos " once the name is mapped.
    EwbFixture f = twoBooks();
    f.books[0].rawStream = QByteArray("not zlib");
    f.books.push_back(EwbFixtureBook{QStringLiteral("  "), {{1, 1, QStringLiteral("x")}}});
    f.books.push_back(EwbFixtureBook{std::nullopt, {{1, 1, QStringLiteral("x")}}});
    f.books.push_back(EwbFixtureBook{QStringLiteral("Psalms"), {{1, 1, QStringLiteral("x")}}});
    EXPECT_EQ(ewbBookCount(write(QStringLiteral("count.ewb"), f)), 2);
    // A file that is no .ewb at all gives no value, which callers can tell apart from a count of
    // zero. It is closed before the count so that the buffered text has reached the disk.
    QFile text(dir.filePath(QStringLiteral("text.ewb")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some text");
    text.close();
    EXPECT_EQ(ewbBookCount(text.fileName()), std::nullopt);
    EXPECT_EQ(EwbFile::openCount(), 0);
}

// Both records are counted as imported, but only one row remains. The leading period of the second
// slice is carried to the first text, which is then replaced, so the stored verse is "Second text"
// without it. FIX is the abbreviation a fixture has when none is set.
TEST_F(EwbImporterTest, LaterRecordForTheSameVerseWins) {
    EwbFixture f;
    f.books.push_back(EwbFixtureBook{
        QStringLiteral("John"),
        {{3, 16, QStringLiteral("First text")}, {3, 16, QStringLiteral(". Second text")}}});
    auto imp = importer();
    const auto result = qv::test::run(imp.importFile(write(QStringLiteral("dup.ewb"), f)));
    EXPECT_EQ(result.versesImported, 2);
    EXPECT_EQ(verses(versionIds(QStringLiteral("FIX"))[0]), QStringList{"John 3:16 Second text"});
}

TEST_F(EwbImporterTest, UnusableFilesFailWithoutWritingAndAreClosed) {
    // An empty error means that any non-empty message will do; otherwise the text must match
    // exactly.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        QString error;
    };
    const std::vector<Case> cases = {
        {"text file named .ewb",
         [](const QString& p) {
             QFile f(p);
             // Inside a lambda an ASSERT returns from the lambda only, not from the test, and it
             // needs a void return type to compile.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(2048, 'x'));
         },
         {}},
        {"no header row",
         [](const QString& p) {
             EwbFixture f = twoBooks();
             f.headerRow = false;
             qv::test::writeEwbFile(p, f);
         },
         ".ewb missing header row"},
        {"blank abbreviation",
         [](const QString& p) {
             EwbFixture f = twoBooks();
             f.abbreviation = QStringLiteral("  ");
             qv::test::writeEwbFile(p, f);
         },
         ".ewb header has blank name/abbreviation"},
    };
    auto imp = importer();
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("bad%1.ewb").arg(i++));
        c.make(path);
        const QString error = qv::test::run(importError(&imp, path));
        EXPECT_FALSE(error.isEmpty());
        if (!c.error.isEmpty())
            EXPECT_EQ(error, c.error);
        EXPECT_EQ(EwbFile::openCount(), 0);
    }
    // No filter on the source, so a row marked as unfinished would fail this as well: these files
    // must be rejected before anything is written.
    EXPECT_TRUE(query(QStringLiteral("SELECT id FROM bible_versions")).empty());
}

TEST_F(EwbImporterTest, FullSizeBibleRoundTripsToTheTextItWasWrittenFrom) {
    // Every verse of the built-in text, written the way these files store it
    // (asterisks, markers, carried closing marks), comes back as it was.
    const QString path = write(
        QStringLiteral("full.ewb"),
        qv::test::generatedFullBible(QStringLiteral("KJV"), QStringLiteral("King James Version")));
    auto imp = importer();
    const auto result = qv::test::run(imp.importFile(path));
    EXPECT_EQ(result.versesImported, 31'102);
    EXPECT_EQ(result.booksSkipped, 0);

    QFile asset(QStringLiteral(QV_SOURCE_DIR "/assets/data/kjv.json"));
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    const qv::Json kjv = qv::parseJson(asset.readAll());
    // Keyed by book, chapter and verse, where a repeated key would overwrite the entry before it.
    // The size check below therefore proves 31,102 distinct verses, not just as many rows.
    QHash<QString, QString> stored;
    for (const auto& row :
         query(QStringLiteral("SELECT book, chapter, verse, content FROM bible_verses")))
        stored.insert(QStringLiteral("%1 %2:%3")
                          .arg(row.text(QStringLiteral("book")))
                          .arg(row.integer(QStringLiteral("chapter")))
                          .arg(row.integer(QStringLiteral("verse"))),
                      row.text(QStringLiteral("content")));
    ASSERT_EQ(stored.size(), 31'102);
    QStringList differences;
    // Walks the source text, nested as book, chapter and verse, and looks up each verse in the
    // stored ones. A missing key gives an empty string and so counts as a difference. Mismatches
    // are collected first and only five are printed, so a broad failure stays readable.
    for (const auto& [book, chapters] : kjv.items())
        for (const auto& [chapter, verses] : chapters.items())
            for (const auto& [verse, text] : verses.items()) {
                const QString key =
                    QStringLiteral("%1 %2:%3")
                        .arg(QString::fromStdString(book), QString::fromStdString(chapter),
                             QString::fromStdString(verse));
                const QString expected = QString::fromStdString(text.get<std::string>());
                if (stored.value(key) != expected)
                    differences << key + QStringLiteral(": ") + stored.value(key);
            }
    EXPECT_TRUE(differences.isEmpty()) << differences.size() << " differ, e.g. "
                                       << differences.mid(0, 5).join(u'\n').toStdString();
}

} // namespace
