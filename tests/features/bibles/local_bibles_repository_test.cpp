/*
 * Tests the repository that reads and deletes locally stored bible versions, and the mapping
 * between source names and their enum values. Rows are put in through a raw connection and read
 * back through the repository, so the SQL and the conversion of each column are checked together.
 * The source column does double duty: it tells where a version came from and, with an "importing:"
 * prefix, marks one that is still being written.
 */
#include "bibles_fixture.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/local_bibles_repository.h"
#include "platform/db/database.h"
#include "support/test_util.h"

namespace qv::bibles {
namespace {

using test::addVerse;
using test::addVersion;
using test::RawDb;

// Each test works on its own database file, opened once in SetUp so that the tables exist before
// raw rows are added.
class LocalBibles : public test::BiblesDbTest {
protected:
    void SetUp() override {
        test::BiblesDbTest::SetUp();
        path = file("bibles.db");
        db = qv::test::run(BiblesDb::openAt(path));
    }
    // Builds a new repository for each use and hands it a way to open the database rather than an
    // open one. The temporary lives until the end of the full expression, so run() has to complete
    // the call within it.
    LocalBiblesRepository repo() {
        return LocalBiblesRepository([this] { return BiblesDb::openAt(path); });
    }

    QString path;
    std::shared_ptr<db::Database> db;
};

// Rows are added in the order WEB, amp, KJV, Esv, NIV and must come back as amp, Esv, KJV, NIV,
// WEB. A plain byte comparison would put "amp" last, since capitals sort before small letters.
TEST_F(LocalBibles, ListsVersionsByAbbreviationIgnoringCaseWithTheirSources) {
    RawDb raw(path);
    const qint64 web = addVersion(raw, "WEB", "easyworship");
    const qint64 amp = addVersion(raw, "amp", "propresenter");
    const qint64 kjv = addVersion(raw, "KJV", "bundled");
    // A source name outside the known set does not fail the listing; it reads as manual, and so
    // does the empty one below.
    const qint64 odd = addVersion(raw, "Esv", "somewhere else");
    const qint64 empty = addVersion(raw, "NIV", "");
    // The helper fills in a name such as "amp Bible" and the year 2000. Other values here show
    // that both columns are really read.
    raw.exec("UPDATE bible_versions SET year = 1611, name = 'King James Version' WHERE id = ?",
             {kjv});

    const auto versions = qv::test::run(repo().listVersions());
    ASSERT_EQ(versions.size(), 5u);
    EXPECT_EQ(versions[0],
              (BibleVersion{amp, "amp Bible", "amp", 2000, BibleVersionSource::propresenter}));
    EXPECT_EQ(versions[1],
              (BibleVersion{odd, "Esv Bible", "Esv", 2000, BibleVersionSource::manual}));
    EXPECT_EQ(versions[2],
              (BibleVersion{kjv, "King James Version", "KJV", 1611, BibleVersionSource::bundled}));
    EXPECT_EQ(versions[3].source, BibleVersionSource::manual);
    EXPECT_EQ(versions[3].id, empty);
    EXPECT_EQ(versions[4].id, web);
    EXPECT_EQ(versions[4].source, BibleVersionSource::easyworship);
}

// The extra rows are near misses: chapter 14 of the same version and the same verse in WEB.
// Dropping either condition from the query would let one of them into the result.
TEST_F(LocalBibles, ChapterAndVerseOfOneVersion) {
    RawDb raw(path);
    const qint64 kjv = addVersion(raw, "KJV", "bundled");
    const qint64 web = addVersion(raw, "WEB");
    addVerse(raw, kjv, "1 Corinthians", 13, 2, "And though I have [the gift of] prophecy");
    addVerse(raw, kjv, "1 Corinthians", 13, 1, "Though I speak with the tongues of men");
    addVerse(raw, kjv, "1 Corinthians", 14, 1, "Follow after charity");
    addVerse(raw, web, "1 Corinthians", 13, 1, "If I speak with the languages of men");

    const ChapterVerses chapter = qv::test::run(repo().fetchChapter("1 Corinthians", 13, kjv));
    EXPECT_EQ(chapter, (ChapterVerses{{1, "Though I speak with the tongues of men"},
                                      {2, "And though I have [the gift of] prophecy"}}));
    // A chapter with no rows gives an empty result, not an error.
    EXPECT_TRUE(qv::test::run(repo().fetchChapter("1 Corinthians", 15, kjv)).empty());
    // A name with a quote is only ever a bound value.
    EXPECT_TRUE(qv::test::run(repo().fetchChapter("Song' OR '1'='1", 13, kjv)).empty());

    EXPECT_EQ(qv::test::run(repo().fetchVerse("1 Corinthians", 13, web, 1)),
              QString("If I speak with the languages of men"));
    // Verse 2 is stored for KJV but not for WEB, so the answer must be no value rather than
    // another version's text.
    EXPECT_EQ(qv::test::run(repo().fetchVerse("1 Corinthians", 13, web, 2)), std::nullopt);
}

// Two versions share the abbreviation KJV and differ in source alone. Deleting by source must take
// WEB and the imported KJV and leave the bundled one.
TEST_F(LocalBibles, DeletingASourceRemovesItsVersionsAndVerses) {
    RawDb raw(path);
    const qint64 kjv = addVersion(raw, "KJV", "bundled");
    const qint64 web = addVersion(raw, "WEB", "easyworship");
    const qint64 kjvImport = addVersion(raw, "KJV", "easyworship");
    addVerse(raw, kjv, "John", 3, 16, "For God so loved the world");
    addVerse(raw, web, "John", 3, 16, "For God so loved the world,");
    addVerse(raw, kjvImport, "John", 3, 16, "For God so loved the world;");

    qv::test::run(repo().deleteAllFromSource(BibleVersionSource::easyworship));
    EXPECT_EQ(raw.rows("SELECT id FROM bible_versions"), QList<QVariantList>({{kjv}}));
    // Checks the verses on their own, since rows without a version would not show up in the list
    // of versions.
    EXPECT_EQ(raw.rows("SELECT version_id FROM bible_verses"), QList<QVariantList>({{kjv}}));
}

// The same abbreviation appears twice, once finished and once in progress, so the two can be told
// apart by source only. A half-written version must not be offered to the user, but an importer
// has to be able to find it.
TEST_F(LocalBibles, AVersionAnImportIsStillWritingIsNotListedButNamedAsUnfinished) {
    RawDb raw(path);
    const qint64 niv = addVersion(raw, "NIV", "easyworship");
    const qint64 writing = addVersion(raw, "NIV", "importing:easyworship");
    // Added after NIV but expected before it, so the list of unfinished imports is sorted by
    // abbreviation.
    addVersion(raw, "ASV", "importing:easyworship");
    addVerse(raw, writing, "John", 3, 16, "For God so loved the world");

    const auto versions = qv::test::run(repo().listVersions());
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].id, niv);
    EXPECT_EQ(importingSourceName(BibleVersionSource::easyworship), "importing:easyworship");
    EXPECT_EQ(qv::test::run(repo().listUnfinishedImports(BibleVersionSource::easyworship)),
              (QStringList{"ASV", "NIV"}));
    // Asking for another source gives nothing, so one importer does not see the unfinished work of
    // another.
    EXPECT_TRUE(qv::test::run(repo().listUnfinishedImports(BibleVersionSource::bundled)).isEmpty());
    // Reading it by its id still works (the import's own checks do).
    EXPECT_EQ(qv::test::run(repo().fetchVerse("John", 3, writing, 16)),
              QString("For God so loved the world"));
}

// Each value listed here must survive the trip to its name and back, because the name is what the
// database stores.
TEST(BibleVersionSourceNames, RoundTripAndUnknownNamesReadAsManual) {
    for (auto source : {BibleVersionSource::cloud, BibleVersionSource::bundled,
                        BibleVersionSource::easyworship, BibleVersionSource::freeshow,
                        BibleVersionSource::propresenter, BibleVersionSource::manual})
        EXPECT_EQ(sourceFromName(sourceName(source)), source);
    EXPECT_EQ(sourceName(BibleVersionSource::easyworship), "easyworship");
    EXPECT_EQ(sourceFromName(""), BibleVersionSource::manual);
    // Matching is by exact case: "bundled" is known, "Bundled" is not.
    EXPECT_EQ(sourceFromName("Bundled"), BibleVersionSource::manual);
}

} // namespace
} // namespace qv::bibles
