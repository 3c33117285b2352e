/*
 * Checks how the Bibles database is created, shared, upgraded and repaired. Opening a file
 * compares its stored user_version with the current one, 7, and runs the repair passes due in
 * between; the tests compare the log of these passes and then read the rows over a second, raw
 * connection. OldFile writes a file with several kinds of damage, which the parameterised upgrade
 * test opens from versions 1 to 7. Spillover calls the two joining passes directly on a current
 * file and counts the writes. The shared-open tests move HOME, so they reset the shared open
 * before and after.
 */
#include "base/errors.h"
#include "bibles_fixture.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/bibles_db_repairs.h"
#include "platform/db/database.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv::bibles {
namespace {

using test::addVerse;
using test::addVersion;
using test::BiblesLog;
using test::RawDb;
using test::verseText;

class BiblesDbOpen : public test::BiblesDbTest {};

TEST_F(BiblesDbOpen, FirstStartCreatesFolderSchemaAndLatestVersionWithoutPasses) {
    // Neither folder exists yet, so the open has to make both before SQLite can create the file.
    const QString path = file("support/quorvantis/bibles.db");
    // Created before the open, or the lines logged while opening would be missed.
    BiblesLog log;
    auto db = qv::test::run(BiblesDb::openAt(path));
    ASSERT_TRUE(db);
    EXPECT_TRUE(QFileInfo::exists(path));
    // No lines means that no repair pass ran: a new file starts at the latest version and has no
    // rows to mend.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

    const db::Rows version = qv::test::run(db->rawQuery("PRAGMA user_version"));
    EXPECT_EQ(version.at(0).integer("user_version"), 7);
    // SQLite usually leaves foreign keys off until a connection turns them on, and the cascading
    // delete depends on them.
    const db::Rows fk = qv::test::run(db->rawQuery("PRAGMA foreign_keys"));
    EXPECT_EQ(fk.at(0).integer("foreign_keys"), 1);

    // SQLite's own entries, whose names start with sqlite_, are left out, so the list holds just
    // what the schema defines.
    const db::Rows objects = qv::test::run(db->rawQuery(
        "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList names;
    for (const auto& row : objects)
        names << row.text("type") + ":" + row.text("name");
    EXPECT_EQ(names,
              QStringList({"table:bible_verses", "table:bible_versions",
                           "index:idx_bible_verses_book_chapter", "index:idx_bible_verses_lookup",
                           "index:idx_bible_versions_abbrev_source"}));
}

TEST_F(BiblesDbOpen, UniqueIndexesAndCascadingDelete) {
    auto db = qv::test::run(BiblesDb::openAt(file("bibles.db")));
    const qint64 bundled =
        qv::test::run(db->insert("bible_versions", {{"name", QString("King James Version")},
                                                    {"abbreviation", QString("KJV")},
                                                    {"year", qint64(1611)},
                                                    {"source", QString("bundled")},
                                                    {"imported_at", qint64(1)}}));
    // The same abbreviation from another source may coexist, not from the same.
    const qint64 imported =
        qv::test::run(db->insert("bible_versions", {{"name", QString("KJV import")},
                                                    {"abbreviation", QString("KJV")},
                                                    {"year", qint64(0)},
                                                    {"source", QString("easyworship")},
                                                    {"imported_at", qint64(1)}}));
    EXPECT_NE(bundled, imported);
    // Abbreviation and source together must be unique; a different name or year does not help.
    EXPECT_ANY_THROW(qv::test::run(db->insert("bible_versions", {{"name", QString("again")},
                                                                 {"abbreviation", QString("KJV")},
                                                                 {"year", qint64(0)},
                                                                 {"source", QString("bundled")},
                                                                 {"imported_at", qint64(1)}})));

    // The same John 3:16 goes into both versions, so the unique verse index must include
    // version_id. With Replace, the second insert takes the place of the first and does not add a
    // row.
    for (qint64 version : {bundled, imported}) {
        db::Columns verse{{"version_id", version},
                          {"book", QString("John")},
                          {"chapter", qint64(3)},
                          {"verse", qint64(16)},
                          {"content", QString("first")}};
        qv::test::run(db->insert("bible_verses", verse));
        // Relies on content being the last column in the list above.
        verse.back().second = QString("second");
        qv::test::run(db->insert("bible_verses", verse, db::ConflictAlgorithm::Replace));
    }
    const db::Rows texts = qv::test::run(
        db->rawQuery("SELECT content FROM bible_verses WHERE version_id = ?", db::params(bundled)));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text("content"), "second");

    // No verse is deleted directly: the foreign key takes the bundled version's verse along and
    // leaves the imported one's.
    qv::test::run(db->execute("DELETE FROM bible_versions WHERE id = ?", db::params(bundled)));
    const db::Rows left =
        qv::test::run(db->rawQuery("SELECT version_id FROM bible_verses ORDER BY id"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].integer("version_id"), imported);
}

// The application's way in: one shared open for the run, under the
// application-support folder (a scratch home here).
class BiblesDbShared : public test::BiblesDbTest {
protected:
    // HOME is moved before the reset, so the next shared open lands in the scratch folder and not
    // in the user's real one.
    void SetUp() override {
        test::BiblesDbTest::SetUp();
        savedHome = qgetenv("HOME");
        qputenv("HOME", dir.filePath("home").toUtf8());
        BiblesDb::resetForTests();
    }
    // The reset comes first, so that no later test is handed the database opened under the scratch
    // home.
    void TearDown() override {
        BiblesDb::resetForTests();
        qputenv("HOME", savedHome);
        test::BiblesDbTest::TearDown();
    }
    QByteArray savedHome;
};

TEST_F(BiblesDbShared, CallersShareOneOpenOfTheFileUnderApplicationSupport) {
    const QString path = BiblesDb::defaultPath();
    EXPECT_TRUE(path.startsWith(dir.filePath("home"))) << path.toStdString();
    EXPECT_TRUE(path.endsWith("/quorvantis/bibles.db")) << path.toStdString();

    // Both calls are started before either is waited for, so the second can meet an open that is
    // still under way.
    auto first = qv::test::launch(BiblesDb::open());
    auto second = qv::test::launch(BiblesDb::open());
    ASSERT_TRUE(first->wait());
    ASSERT_TRUE(second->wait());
    // Equal pointers mean one shared database object; the call after completion must return it as
    // well.
    EXPECT_EQ(first->get(), second->get());
    EXPECT_EQ(qv::test::run(BiblesDb::open()), first->get());
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(BiblesDbShared, FailedOpenFailsEveryCallerUntilRestart) {
    // A file where the folder should be: the folder cannot be made.
    QDir().mkpath(dir.filePath("home"));
    // In Qt's test mode the standard paths lie under .qttest in the home folder, so a plain file
    // of that name stands in the way.
    QFile blocker(dir.filePath("home/.qttest"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto first = qv::test::launch(BiblesDb::open());
    auto second = qv::test::launch(BiblesDb::open());
    ASSERT_TRUE(first->wait());
    ASSERT_TRUE(second->wait());
    // Both callers must get the error; neither may be left waiting or receive a null database.
    EXPECT_THROW(first->get(), Error);
    EXPECT_THROW(second->get(), Error);

    // Mending the cause does not help this run: the failed open stays.
    ASSERT_TRUE(QFile::remove(dir.filePath("home/.qttest")));
    EXPECT_THROW(qv::test::run(BiblesDb::open()), Error);
    // Plays the part of a restart by dropping the remembered failure. The blocker is gone by now,
    // so the new open succeeds.
    BiblesDb::resetForTests();
    EXPECT_TRUE(qv::test::run(BiblesDb::open()));
}

// The constants are numbered by the version that brought the pass. A plan holds the passes above
// the stored version in rising order, so 3 gives those of 4, 6 and 7.
TEST(BiblesDbRepairsPlan, PassesByStoredVersion) {
    const QString v2 = "sanitizeExistingVerses", v3 = "repairSpilloverVerses",
                  v4 = "applyNcvOverrides", v6 = "resanitizeApparatusVersions",
                  v7 = "repairSpilloverVersesBroad";
    // Version 0 is the exception to that rule: it stands for a file just created, so it gets no
    // pass at all and not the full set.
    EXPECT_EQ(BiblesDbRepairs::plan(0), QStringList());
    EXPECT_EQ(BiblesDbRepairs::plan(1), QStringList({v2, v3, v4, v6, v7}));
    EXPECT_EQ(BiblesDbRepairs::plan(2), QStringList({v3, v4, v6, v7}));
    EXPECT_EQ(BiblesDbRepairs::plan(3), QStringList({v4, v6, v7}));
    EXPECT_EQ(BiblesDbRepairs::plan(4), QStringList({v6, v7}));
    // No pass belongs to version 5, so 4 and 5 give the same plan.
    EXPECT_EQ(BiblesDbRepairs::plan(5), QStringList({v6, v7}));
    EXPECT_EQ(BiblesDbRepairs::plan(6), QStringList({v7}));
    EXPECT_EQ(BiblesDbRepairs::plan(7), QStringList());
}

// One file as an older release left it: each kind of debris is fixed by a
// different pass, so the log and the texts tell which passes ran.
struct OldFile {
    qint64 amp, drv, ncv, web;

    // Builds the file over a raw connection, which bypasses the open and its passes. The
    // connection ends with this function, before the test opens the file.
    static OldFile write(const QString& path, int userVersion) {
        RawDb raw(path);
        test::createBibleSchema(raw);
        OldFile f;
        f.amp = addVersion(raw, "AMP");
        f.drv = addVersion(raw, "DRV");
        f.ncv = addVersion(raw, "NCV");
        f.web = addVersion(raw, "WEB");
        // Mended by the version 2 pass alone; a file that starts at 2 or later keeps the arrow.
        addVerse(raw, f.amp, "Genesis", 1, 1, "In the --> beginning");
        // The passes of versions 2 and 6 both mend this one, so it stays damaged when the file
        // starts at 6 or 7.
        addVerse(raw, f.drv, "John", 1, 1, "\\ In the beginning");
        // The passes of versions 2, 4 and 6 can each mend this; the first that runs leaves the
        // others nothing to do here.
        addVerse(raw, f.ncv, "John", 1, 1, "{In} the beginning");
        // Narrow spill-over: a capital follows the stray letter.
        addVerse(raw, f.web, "Luke", 1, 3,
                 "to write unto thee in order, most excellent Theophilus als");
        addVerse(raw, f.web, "Luke", 1, 4, "o That thou mightest know");
        // Broad only: a lower-case word follows the stray letter.
        addVerse(raw, f.web, "Luke", 2, 3, "And all went to be taxe");
        // The "d" belongs to "taxe" in the verse before. The narrow pass skips the pair because
        // "every" is in lower case.
        addVerse(raw, f.web, "Luke", 2, 4, "d every one into his own city");
        raw.exec(QString("PRAGMA user_version = %1").arg(userVersion));
        return f;
    }
};

// One starting version with the exact log and, for each kind of damage, whether it is gone after
// the open. narrowJoined and broadJoined stand for the Luke 1 and Luke 2 pairs, not for the pass
// that did the work: from version 3 the broad pass joins both.
struct UpgradeCase {
    int from;
    QStringList log;
    bool ampCleaned, drvCleaned, ncvCleaned, narrowJoined, broadJoined;
};

// GoogleTest finds this through the type's namespace, so it must stay beside UpgradeCase. A
// failure then names the version and does not dump the bytes of the struct.
void PrintTo(const UpgradeCase& c, std::ostream* os) {
    *os << "from version " << c.from;
}

class BiblesDbUpgrade : public test::BiblesDbTest,
                        public testing::WithParamInterface<UpgradeCase> {};

TEST_P(BiblesDbUpgrade, RunsExactlyThePassesOfTheStoredVersion) {
    const UpgradeCase& c = GetParam();
    const QString path = file("bibles.db");
    const OldFile f = OldFile::write(path, c.from);

    BiblesLog log;
    auto db = qv::test::run(BiblesDb::openAt(path));
    // The whole log is compared, so an extra pass, a missing one or a changed order fails the
    // test.
    EXPECT_EQ(log.lines(), c.log);

    // A second connection sees what has been committed, so these checks read the state of the file
    // and nothing still pending in db.
    RawDb raw(path);
    EXPECT_EQ(raw.scalar("PRAGMA user_version").toInt(), 7);
    EXPECT_EQ(verseText(raw, f.amp, "Genesis", 1, 1),
              c.ampCleaned ? "In the beginning" : "In the --> beginning");
    EXPECT_EQ(verseText(raw, f.drv, "John", 1, 1),
              c.drvCleaned ? "In the beginning" : "\\ In the beginning");
    EXPECT_EQ(verseText(raw, f.ncv, "John", 1, 1),
              c.ncvCleaned ? "In the beginning" : "{In} the beginning");
    // "als" takes the stray "o" from verse 4, which has to lose it in turn: the letter is moved,
    // not copied.
    EXPECT_EQ(verseText(raw, f.web, "Luke", 1, 3),
              c.narrowJoined ? "to write unto thee in order, most excellent Theophilus also"
                             : "to write unto thee in order, most excellent Theophilus als");
    EXPECT_EQ(verseText(raw, f.web, "Luke", 1, 4),
              c.narrowJoined ? "That thou mightest know" : "o That thou mightest know");
    EXPECT_EQ(verseText(raw, f.web, "Luke", 2, 3),
              c.broadJoined ? "And all went to be taxed" : "And all went to be taxe");
    EXPECT_EQ(verseText(raw, f.web, "Luke", 2, 4),
              c.broadJoined ? "every one into his own city" : "d every one into his own city");
}

// The starts differ in what skipped passes leave to later ones. From 1, the sanitiser mends three
// rows, so the overrides pass logs nothing and the re-sanitise finds 0, while the joining passes
// take one Luke pair each. From 2, the overrides mend NCV, the re-sanitise is left with DRV, and
// the arrow in AMP stays. From 3, the narrow pass no longer runs, so the broad one adjusts 4
// verses, not 2. From 4 and 5, the re-sanitise takes NCV as well. From 6, just the joins happen,
// and from 7 nothing.
INSTANTIATE_TEST_SUITE_P(
    FixtureFiles, BiblesDbUpgrade,
    testing::Values(UpgradeCase{1,
                                {"[bibles] sanitised 1 AMP verse(s) on upgrade",
                                 "[bibles] sanitised 1 DRV verse(s) on upgrade",
                                 "[bibles] sanitised 1 NCV verse(s) on upgrade",
                                 "[bibles] verse-text sanitiser upgrade complete: 3 row(s) cleaned",
                                 "[bibles] spillover repair: 2 verse(s) adjusted",
                                 "[bibles] apparatus re-sanitise complete: 0 row(s)",
                                 "[bibles] spillover repair v7 (broadened): 2 adjusted"},
                                true,
                                true,
                                true,
                                true,
                                true},
                    UpgradeCase{2,
                                {"[bibles] spillover repair: 2 verse(s) adjusted",
                                 "[bibles] NCV overrides applied: 1 verse(s)",
                                 "[bibles] apparatus re-sanitise: 1 DRV verse(s)",
                                 "[bibles] apparatus re-sanitise complete: 1 row(s)",
                                 "[bibles] spillover repair v7 (broadened): 2 adjusted"},
                                false,
                                true,
                                true,
                                true,
                                true},
                    UpgradeCase{3,
                                {"[bibles] NCV overrides applied: 1 verse(s)",
                                 "[bibles] apparatus re-sanitise: 1 DRV verse(s)",
                                 "[bibles] apparatus re-sanitise complete: 1 row(s)",
                                 "[bibles] spillover repair v7 (broadened): 4 adjusted"},
                                false,
                                true,
                                true,
                                true,
                                true},
                    UpgradeCase{4,
                                {"[bibles] apparatus re-sanitise: 1 DRV verse(s)",
                                 "[bibles] apparatus re-sanitise: 1 NCV verse(s)",
                                 "[bibles] apparatus re-sanitise complete: 2 row(s)",
                                 "[bibles] spillover repair v7 (broadened): 4 adjusted"},
                                false,
                                true,
                                true,
                                true,
                                true},
                    UpgradeCase{5,
                                {"[bibles] apparatus re-sanitise: 1 DRV verse(s)",
                                 "[bibles] apparatus re-sanitise: 1 NCV verse(s)",
                                 "[bibles] apparatus re-sanitise complete: 2 row(s)",
                                 "[bibles] spillover repair v7 (broadened): 4 adjusted"},
                                false,
                                true,
                                true,
                                true,
                                true},
                    UpgradeCase{6,
                                {"[bibles] spillover repair v7 (broadened): 4 adjusted"},
                                false,
                                false,
                                false,
                                true,
                                true},
                    UpgradeCase{7, {}, false, false, false, false, false}),
    [](const testing::TestParamInfo<UpgradeCase>& info) {
        // Names a run from_version_1 and so on, where the default would be its index in the list.
        // GoogleTest needs these names to be unique, so no version may appear twice.
        return "from_version_" + std::to_string(info.param.from);
    });

TEST_F(BiblesDbOpen, FailingPassLeavesVersionAndRowsUntouched) {
    const QString path = file("bibles.db");
    const OldFile f = OldFile::write(path, 1);
    {
        // The last pass's first write fails, after earlier passes have written.
        RawDb raw(path);
        // The trigger matches the old text of Luke 2:3, which the narrow pass leaves alone, so the
        // abort strikes in the broad pass.
        raw.exec("CREATE TRIGGER refuse BEFORE UPDATE ON bible_verses WHEN OLD.content = "
                 "'And all went to be taxe' BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    }
    // Ids are read along with the texts, so a row that was deleted and written anew would show up
    // as a difference too.
    auto before = RawDb(path).rows("SELECT id, content FROM bible_verses ORDER BY id");

    BiblesLog log;
    EXPECT_THROW(qv::test::run(BiblesDb::openAt(path)), std::exception);
    // The earlier passes did run and write inside the open.
    EXPECT_TRUE(log.lines().contains("[bibles] spillover repair: 2 verse(s) adjusted"));

    {
        RawDb raw(path);
        // Version number and rows must stand or fall together. If the version moved on without the
        // rows, the next open would skip the repairs still missing.
        EXPECT_EQ(raw.scalar("PRAGMA user_version").toInt(), 1);
        EXPECT_EQ(raw.rows("SELECT id, content FROM bible_verses ORDER BY id"), before);
        raw.exec("DROP TRIGGER refuse");
    }

    // The next start runs the passes again.
    auto db = qv::test::run(BiblesDb::openAt(path));
    RawDb raw(path);
    EXPECT_EQ(raw.scalar("PRAGMA user_version").toInt(), 7);
    // AMP is mended by the first pass and Luke 2 by the last, so these two checks span the whole
    // set.
    EXPECT_EQ(verseText(raw, f.amp, "Genesis", 1, 1), "In the beginning");
    EXPECT_EQ(verseText(raw, f.web, "Luke", 2, 4), "every one into his own city");
}

// The spill-over passes run directly on a current file.
class Spillover : public test::BiblesDbTest {
protected:
    void SetUp() override {
        test::BiblesDbTest::SetUp();
        path = file("bibles.db");
        // The open makes a file at the latest version, so no pass runs here and the tests decide
        // when one does.
        db = qv::test::run(BiblesDb::openAt(path));
        RawDb raw(path);
        version = addVersion(raw, "WEB");
        // Counts every write, so "writes nothing" can be checked.
        raw.exec("CREATE TABLE writes (n INTEGER)");
        raw.exec("INSERT INTO writes VALUES (0)");
        // The trigger is stored in the file, so it also fires for updates made through db. It
        // counts updated rows one by one; the inserts of verses() do not count.
        raw.exec("CREATE TRIGGER count_writes AFTER UPDATE ON bible_verses BEGIN UPDATE writes "
                 "SET n = n + 1; END");
    }

    // Inserts in the order given, so a test can store verses out of order.
    void verses(const QList<std::tuple<int, int, QString>>& list, const QString& book = "Acts") {
        RawDb raw(path);
        for (const auto& [chapter, verse, text] : list)
            addVerse(raw, version, book, chapter, verse, text);
    }
    QString text(int chapter, int verse, const QString& book = "Acts") {
        RawDb raw(path);
        return verseText(raw, version, book, chapter, verse);
    }
    int writes() { return RawDb(path).scalar("SELECT n FROM writes").toInt(); }
    // Returns the number of verses changed, as broad() does. One join therefore counts as 2: the
    // verse that gains the letter and the verse that loses it.
    int narrow() { return qv::test::run(BiblesDbRepairs::repairSpilloverVerses(*db)); }
    int broad() { return qv::test::run(BiblesDbRepairs::repairSpilloverVersesBroad(*db)); }

    QString path;
    std::shared_ptr<db::Database> db;
    qint64 version = 0;
};

TEST_F(Spillover, NarrowPassWantsACapitalAfterTheLetterAndBroadPassJoinsALowerCaseWord) {
    // "lov" and "e" belong together, but the "and" after the stray letter is in lower case, so the
    // narrow pass has to leave the pair.
    verses({{1, 3, "and he was lov"}, {1, 4, "e and peace"}});
    EXPECT_EQ(narrow(), 0);
    EXPECT_EQ(text(1, 3), "and he was lov");
    // Zero adjusted must also mean zero rows written, not rows rewritten with the same text.
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(broad(), 2);
    EXPECT_EQ(text(1, 3), "and he was love");
    EXPECT_EQ(text(1, 4), "and peace");
}

TEST_F(Spillover, SingleLetterEndOnlyForTheBroadPass) {
    // The capital after "e" would suit the narrow pass; what stops it is that the verse before
    // ends in a lone letter, "y".
    verses({{1, 3, "Go y"}, {1, 4, "e Therefore into all"}});
    EXPECT_EQ(narrow(), 0);
    EXPECT_EQ(broad(), 2);
    EXPECT_EQ(text(1, 3), "Go ye");
    EXPECT_EQ(text(1, 4), "Therefore into all");
}

TEST_F(Spillover, WordsAAndINeverMove) {
    // "a" and "i" are words by themselves. Joined blindly, these verses would read "there wasa"
    // and "a man senti", so both passes must let them be.
    verses({{1, 1, "there was"}, {1, 2, "a man sent"}, {1, 3, "i said"}});
    EXPECT_EQ(narrow() + broad(), 0);
    EXPECT_EQ(text(1, 2), "a man sent");
    EXPECT_EQ(text(1, 3), "i said");
    EXPECT_EQ(writes(), 0);
}

TEST_F(Spillover, GapsAndChapterOrBookBoundariesAreNeverJoined) {
    // Verse 10 is missing, so 9 and 11 are no neighbours, and 1:26 and 2:1 lie in different
    // chapters. "kin" with "g" and "apostle" with "s" would make good words, so it is the position
    // and not the spelling that keeps them apart.
    verses({{1, 9, "and the kin"},
            {1, 11, "g said"},
            {1, 26, "the eleven apostle"},
            {2, 1, "s were together"}});
    // The end of one book and the start of another: "hi" and "m" must not be joined either.
    verses({{28, 31, "no man forbidding hi"}}, "Acts");
    verses({{1, 1, "m Paul a servant"}}, "Romans");
    // The broad pass is the looser of the two, so it is the one to try on boundaries.
    EXPECT_EQ(broad(), 0);
    EXPECT_EQ(text(1, 11), "g said");
    EXPECT_EQ(text(2, 1), "s were together");
    EXPECT_EQ(text(1, 1, "Romans"), "m Paul a servant");
    EXPECT_EQ(writes(), 0);
}

TEST_F(Spillover, EachRepairSeesTheRepairedPreviousVerse) {
    // Verse 2 both gives up its "g" and takes an "o". The second join has to start from "spake
    // unt"; working from the text as first read, it would write "g spake unto" and bring the
    // letter back.
    verses({{7, 1, "then said the kin"}, {7, 2, "g spake unt"}, {7, 3, "o Moses saying"}});
    // Two joins but three verses: verse 2 changes twice and is counted once.
    EXPECT_EQ(broad(), 3);
    EXPECT_EQ(text(7, 1), "then said the king");
    EXPECT_EQ(text(7, 2), "spake unto");
    EXPECT_EQ(text(7, 3), "Moses saying");
}

TEST_F(Spillover, VersesAreOrderedByNumberNotByInsertion) {
    // Verse 10 is stored first, and sorted as text "10" would also come before "9"; either order
    // would miss the pair.
    verses({{3, 10, "k and it was good"}, {3, 9, "he spoke to the fol"}});
    // Verse 10 starts with "k" and a blank; 9 ends in lower case: joined.
    EXPECT_EQ(broad(), 2);
    EXPECT_EQ(text(3, 9), "he spoke to the folk");
    EXPECT_EQ(text(3, 10), "and it was good");
}

TEST_F(Spillover, RunningAPassTwiceChangesNothingMore) {
    // After the first run the verses end in "also" and start with "That", a whole word, so there
    // is no stray letter left to move.
    verses({{1, 3, "most excellent Theophilus als"}, {1, 4, "o That thou"}});
    EXPECT_EQ(narrow(), 2);
    const int afterFirst = writes();
    EXPECT_EQ(narrow(), 0);
    // On an upgrade the broad pass follows the narrow one, so it must accept an already joined
    // pair as finished.
    EXPECT_EQ(broad(), 0);
    EXPECT_EQ(writes(), afterFirst);
}

TEST_F(BiblesDbOpen, VersionWithoutChangesWritesAndLogsNothing) {
    const QString path = file("bibles.db");
    qint64 ncv = 0;
    {
        RawDb raw(path);
        test::createBibleSchema(raw);
        // The first row of a new table gets id 1, and the DRV verse below is added under that
        // number.
        addVersion(raw, "DRV");
        ncv = addVersion(raw, "NCV");
        addVerse(raw, 1, "John", 1, 1, "In the beginning");
        addVerse(raw, ncv, "John", 1, 1, "{In} the beginning");
        // Version 5 leaves the passes of versions 6 and 7 to run.
        raw.exec("PRAGMA user_version = 5");
    }
    BiblesLog log;
    qv::test::run(BiblesDb::openAt(path));
    // NCV has a line of its own and DRV has none, because its verse needed no change. The closing
    // line of a pass comes regardless, here even with 0 adjusted.
    EXPECT_EQ(log.lines(), QStringList({"[bibles] apparatus re-sanitise: 1 NCV verse(s)",
                                        "[bibles] apparatus re-sanitise complete: 1 row(s)",
                                        "[bibles] spillover repair v7 (broadened): 0 adjusted"}));
}

} // namespace
} // namespace qv::bibles
