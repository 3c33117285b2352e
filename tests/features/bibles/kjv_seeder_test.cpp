/*
 * Tests how the built-in King James text is written into the bibles database, when it is written
 * again and what a failed attempt leaves behind. Each test gets its own database file, in-memory
 * preferences and a fixed clock, and feeds the seeder either the real asset or a small JSON file
 * made on the spot. Results are read back through separate raw connections, so they show what was
 * stored and not what the seeder reports. Two things decide whether a start seeds: the stored
 * preference and the presence of the bundled version row.
 */
#include "base/errors.h"
#include "bibles_fixture.h"
#include "core/services/persistence/preferences.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/kjv_asset.h"
#include "features/bibles/kjv_seeder.h"
#include "features/bibles/local_bibles_repository.h"
#include "platform/db/database.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QFile>

namespace qv::bibles {
namespace {

using test::RawDb;

// Holds one database per test together with the triggers that count writes to it.
class KjvSeed : public test::BiblesDbTest {
protected:
    // The order matters: the base set-up comes first, then openAt() provides the two tables, and
    // after that the triggers can be attached to them. Two tables and three events give six
    // triggers, such as count_bible_verses_INSERT.
    void SetUp() override {
        test::BiblesDbTest::SetUp();
        path = file("bibles.db");
        db = qv::test::run(BiblesDb::openAt(path));
        RawDb raw(path);
        // Counts every row written or removed, so "writes nothing" can be checked.
        raw.exec("CREATE TABLE writes (n INTEGER)");
        // The triggers only update this row, so without it the count could never move.
        raw.exec("INSERT INTO writes VALUES (0)");
        for (const char* table : {"bible_versions", "bible_verses"})
            for (const char* event : {"INSERT", "UPDATE", "DELETE"})
                raw.exec(QString("CREATE TRIGGER count_%1_%2 AFTER %2 ON %1 BEGIN UPDATE writes "
                                 "SET n = n + 1; END")
                             .arg(table, event));
    }

    // Each call writes a new file, asset1.json, asset2.json and so on, so one test can seed from
    // several inputs. The file is closed when f goes out of scope, which flushes the text before
    // the seeder opens it.
    QString asset(const QByteArray& json) {
        const QString name = file(QString("asset%1.json").arg(++assets));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
        return name;
    }
    // True means that this call wrote the text, false that it found it in place. Failures come out
    // as exceptions.
    bool seed(const QString& assetPath) {
        return qv::test::run(KjvSeeder::seedIfNeeded(*db, prefs, assetPath));
    }
    int writes() { return RawDb(path).scalar("SELECT n FROM writes").toInt(); }
    qint64 count(const QString& sql) { return RawDb(path).scalar(sql).toLongLong(); }
    // The source is part of the condition because an imported version may carry the same
    // abbreviation.
    qint64 bundledId() {
        return count("SELECT id FROM bible_versions WHERE abbreviation = 'KJV' AND source = "
                     "'bundled'");
    }

    // Three verses in two books, which is why the tests below expect a count of 3 after a good
    // seed.
    static inline const QByteArray kSmall =
        R"({"Genesis":{"1":{"1":"In the beginning God created the heaven and the earth.","2":"And the earth was without form"}},)"
        R"("Psalms":{"23":{"1":"The LORD [is] my shepherd; I shall not want."}}})";

    QString path;
    std::shared_ptr<db::Database> db;
    MemoryPreferences prefs;
    // The first test expects imported_at to equal this value, although seed() passes no clock
    // along.
    qv::test::FakeTimeSource clock{1'765'000'000'123};
    int assets = 0;
};

// Compares the stored totals with those of the asset, reads two passages through the repository,
// then starts a second time.
TEST_F(KjvSeed, FirstStartWritesTheWholeBuiltInTextOnce) {
    EXPECT_TRUE(seed(kKjvAssetPath));

    RawDb raw(path);
    const auto versions =
        raw.rows("SELECT name, abbreviation, year, source, imported_at FROM bible_versions");
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0], QVariantList({"King James Version", "KJV", qint64(1611), "bundled",
                                         qint64(1'765'000'000'123)}));
    EXPECT_EQ(raw.scalar("SELECT COUNT(*) FROM bible_verses").toLongLong(), 31102);
    EXPECT_EQ(raw.scalar("SELECT COUNT(DISTINCT book) FROM bible_verses").toLongLong(), 66);
    EXPECT_EQ(raw.scalar("SELECT COUNT(*) FROM (SELECT DISTINCT book, chapter FROM bible_verses)")
                  .toLongLong(),
              1189);
    EXPECT_EQ(prefs.getString("quorvantis_kjv_seed_version"), QString("1"));

    LocalBiblesRepository local([this] { return BiblesDb::openAt(path); });
    EXPECT_EQ(qv::test::run(local.fetchVerse("Psalms", 23, bundledId(), 1)),
              QString("The LORD [is] my shepherd; I shall not want."));
    const ChapterVerses corinthians =
        qv::test::run(local.fetchChapter("1 Corinthians", 13, bundledId()));
    EXPECT_EQ(corinthians.size(), 13u);
    EXPECT_EQ(corinthians.begin()->first, 1);

    // The second start finds it in place and writes nothing.
    const int afterSeed = writes();
    // Row totals alone would not show a delete followed by an identical insert; the trigger count
    // would.
    EXPECT_FALSE(seed(kKjvAssetPath));
    EXPECT_EQ(writes(), afterSeed);
}

// The preference still says "1" here, so the missing row alone must cause the second seed. A verse
// count of 6 would mean that the first copy's verses had stayed.
TEST_F(KjvSeed, SeedsAgainWhenTheBuiltInRowIsGoneDespiteThePreference) {
    ASSERT_TRUE(seed(asset(kSmall)));
    RawDb(path).exec("DELETE FROM bible_versions");
    EXPECT_TRUE(seed(asset(kSmall)));
    EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses"), 3);
}

// The reverse case: the row exists but the preference is gone. The id must change, so refreshing
// the old row in place would fail, and no verse may still point to another version.
TEST_F(KjvSeed, ClearedPreferenceReplacesTheOldCopyWithANewRow) {
    ASSERT_TRUE(seed(asset(kSmall)));
    const qint64 first = bundledId();
    prefs.remove("quorvantis_kjv_seed_version");
    EXPECT_TRUE(seed(asset(kSmall)));
    EXPECT_NE(bundledId(), first);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bible_versions"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses WHERE version_id <> " +
                    QString::number(bundledId())),
              0);
}

// With the preference set and a KJV row present, a check by abbreviation alone would skip the
// seed. The result must be two versions, the import untouched beside the bundled one.
TEST_F(KjvSeed, ImportedKjvIsNeitherCountedNorDeleted) {
    RawDb raw(path);
    const qint64 imported = test::addVersion(raw, "KJV", "easyworship");
    test::addVerse(raw, imported, "John", 3, 16, "For God so loved the world");
    prefs.setString("quorvantis_kjv_seed_version", "1");

    EXPECT_TRUE(seed(asset(kSmall)));
    EXPECT_EQ(count("SELECT COUNT(*) FROM bible_versions"), 2);
    EXPECT_EQ(test::verseText(raw, imported, "John", 3, 16), "For God so loved the world");
}

// Exodus has a valid chapter "1" before the bad key "x", yet none of it may be stored: a book goes
// in whole or not at all. Genesis, finished earlier, stays, and Leviticus is never reached.
TEST_F(KjvSeed, MalformedBookFailsThereAndKeepsEarlierBooksWithoutThePreference) {
    const QByteArray broken =
        R"({"Genesis":{"1":{"1":"In the beginning"}},"Exodus":{"1":{"1":"Now these"},"x":{"1":"no"}},"Leviticus":{"1":{"1":"And the LORD"}}})";
    EXPECT_THROW(seed(asset(broken)), FormatError);
    EXPECT_FALSE(prefs.contains("quorvantis_kjv_seed_version"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses WHERE book = 'Genesis'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses WHERE book <> 'Genesis'"), 0);

    // The next start removes the partial copy and seeds afresh.
    EXPECT_TRUE(seed(asset(kSmall)));
    // A leftover Genesis verse from the failed attempt would make this 4.
    EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses WHERE book = 'Exodus'"), 0);
}

// One bad input for each level: book, chapter, verse text, verse key and the top of the document.
// The inputs share one database, so each attempt also starts from what the previous failure left.
TEST_F(KjvSeed, BadLevelsFailTheSeed) {
    for (const QByteArray& json :
         {QByteArray(R"({"Genesis":["not an object"]})"),
          QByteArray(R"({"Genesis":{"1":["not an object"]}})"),
          QByteArray(R"({"Genesis":{"1":{"1":42}}})"),
          QByteArray(R"({"Genesis":{"1":{"v1":"x"}}})"), QByteArray(R"(["not", "books"])")}) {
        EXPECT_THROW(seed(asset(json)), FormatError) << json.toStdString();
        EXPECT_FALSE(prefs.contains("quorvantis_kjv_seed_version"));
        EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses"), 0);
    }
}

// The old copy is removed before the asset is read, so a failed read leaves no built-in version at
// all. The preference stays absent, which lets a later start try again.
TEST_F(KjvSeed, MissingOrUndecodableAssetWritesNothingButTheDeletion) {
    ASSERT_TRUE(seed(asset(kSmall)));
    prefs.remove("quorvantis_kjv_seed_version");
    EXPECT_THROW(seed(file("missing.json")), Error);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bible_versions"), 0);
    EXPECT_THROW(seed(asset("{not json")), Error);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bible_versions"), 0);
    EXPECT_FALSE(prefs.contains("quorvantis_kjv_seed_version"));
}

} // namespace
} // namespace qv::bibles
