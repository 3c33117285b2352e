/*
 * Checks how Bible versions are read from the service, merged with the local ones and used to
 * fetch chapters. Plain functions come first: element parsing, the merge rule and query encoding.
 * BibleService then runs the repositories against a fake HTTP service, which also receives the
 * error report that a failed list call sends. BibleVersionLists puts the providers on top, with
 * preferences, client and seed replaced, so a merged list travels from HTTP and SQLite through the
 * container. Settings, error handler, HOME and the shared database are process-wide, so the
 * fixtures set them before use and put them back or reset them afterwards.
 */
#include "base/errors.h"
#include "bibles_fixture.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/api/api_exception.h"
#include "core/services/auth/signed_in_session.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/settings/app_settings.h"
#include "features/bibles/bible_verses_repository.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/bibles/bible_versions_repository.h"
#include "features/bibles/bibles_db.h"
#include "features/bibles/kjv_seeder.h"
#include "platform/state/container.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QFile>

namespace qv::bibles {
namespace {

using qv::test::FakeResponse;
using qv::test::FakeService;

// Takes its arguments in another order than BibleVersion, which has id, name, abbreviation, year
// and source. The defaults, an empty name and year 0, match what parsing gives for absent members.
BibleVersion version(std::optional<qint64> id, const char* abbreviation, BibleVersionSource source,
                     const char* name = "", int year = 0) {
    return BibleVersion{id, name, abbreviation, year, source};
}

// Turns a version into text such as "KJV/bundled", so one list comparison checks content, source
// and order together.
QStringList abbreviations(const BibleVersionList& list) {
    QStringList out;
    for (const auto& v : list)
        out << v.abbreviation + "/" + sourceName(v.source);
    return out;
}

// Parsing ignores unknown members such as "extra" and marks the result as a cloud version, since
// the service sends no source.
TEST(BibleVersionFromCloud, ReadsTheServiceElement) {
    EXPECT_EQ(
        BibleVersion::fromCloudJson(Json::parse(
            R"({"id":7,"name":"New International Version","abbreviation":"NIV","year":2011,"extra":true})")),
        version(7, "NIV", BibleVersionSource::cloud, "New International Version", 2011));
    // Absent members: no id, empty texts, year 0; a null reads as absent.
    EXPECT_EQ(BibleVersion::fromCloudJson(Json::parse(R"({"name":null})")),
              version(std::nullopt, "", BibleVersionSource::cloud));
    // Numbers are made integers.
    EXPECT_EQ(BibleVersion::fromCloudJson(Json::parse(R"({"id":12.0,"year":1995.0})")).id, 12);
    // The largest qint64 is still a valid id; the next integer, 9223372036854775808, is among the
    // refused ones below. Casting a double of that size to qint64 is undefined in C++, so the
    // range has to be checked before the cast.
    EXPECT_EQ(BibleVersion::fromCloudJson(Json::parse(R"({"id":9223372036854775807})")).id,
              std::numeric_limits<qint64>::max());
    // Out of range is refused like a wrong type, with or without a decimal point.
    for (const char* bad :
         {R"({"id":"7"})", R"({"name":5})", R"({"abbreviation":["NIV"]})", R"({"year":"2011"})",
          R"({"id":9223372036854775808})", R"({"id":9223372036854775808.0})",
          R"({"id":18446744073709551615})", R"({"id":18446744073709551615.0})", R"({"id":-1})",
          R"({"id":-1.0})", R"({"year":4294967297})", R"({"year":4294967297.0})", R"({"year":-1})"})
        EXPECT_THROW(BibleVersion::fromCloudJson(Json::parse(bad)), FormatError) << bad;
}

// Twins share an abbreviation, and the source decides which one stays: the cloud KJV gives way to
// the bundled one, while the imported ESV gives way to the cloud one.
TEST(MergeBibleVersions, BundledHidesServiceTwinAndServiceHidesImportTwin) {
    const BibleVersionList cloud{version(1, "NIV", BibleVersionSource::cloud),
                                 version(2, "KJV", BibleVersionSource::cloud)};
    const BibleVersionList local{version(10, "KJV", BibleVersionSource::bundled),
                                 version(11, "WEB", BibleVersionSource::easyworship)};
    const auto merged = mergeBibleVersions(cloud, local);
    EXPECT_EQ(abbreviations(merged), QStringList({"KJV/bundled", "NIV/cloud", "WEB/easyworship"}));
    // Id 10 is the local row's, while the service's KJV had 2. The surviving entry must keep its
    // own id, because a local chapter is looked up by it.
    EXPECT_EQ(merged[0].id, 10);

    const BibleVersionList esvCloud{version(3, "ESV", BibleVersionSource::cloud)};
    const BibleVersionList esvImport{version(12, "ESV", BibleVersionSource::easyworship)};
    EXPECT_EQ(abbreviations(mergeBibleVersions(esvCloud, esvImport)), QStringList({"ESV/cloud"}));
    // With no cloud list nothing hides the import, so an empty service answer must not cost a
    // local entry.
    EXPECT_EQ(abbreviations(mergeBibleVersions({}, esvImport)), QStringList({"ESV/easyworship"}));

    // The twin test is case-sensitive; the order ignores case.
    const BibleVersionList lower{version(13, "esv", BibleVersionSource::easyworship),
                                 version(14, "amp", BibleVersionSource::easyworship)};
    // "esv" is no twin of "ESV", so both stay. A plain code-point sort would put "ESV" before
    // "amp", as capitals come first. The ESV pair is equal when case is ignored, and the cloud
    // entry is expected ahead.
    EXPECT_EQ(abbreviations(mergeBibleVersions(esvCloud, lower)),
              QStringList({"amp/easyworship", "ESV/cloud", "esv/easyworship"}));
}

// A blank becomes "+", so a literal plus has to become %2B or it would be read back as a blank.
TEST(CloudChapterQuery, BookIsAQueryComponentWithPlusForBlank) {
    EXPECT_EQ(encodeQueryComponent("1 Corinthians"), "1+Corinthians");
    EXPECT_EQ(encodeQueryComponent("Song of Solomon"), "Song+of+Solomon");
    // These characters have a meaning in a URL: left as it stands, "&" would end the book value
    // and "#" would cut the query short. The percent sign is escaped too, so that decoding gives
    // the text back.
    EXPECT_EQ(encodeQueryComponent("a&b=c/d?e#f+g%"), "a%26b%3Dc%2Fd%3Fe%23f%2Bg%25");
    // Text is encoded by its UTF-8 bytes: é is C3 A9, hence two escapes for one letter.
    EXPECT_EQ(encodeQueryComponent(QString::fromUtf8("Cantique des cantiques é")),
              "Cantique+des+cantiques+%C3%A9");
    EXPECT_EQ(encodeQueryComponent("A-z_0.9~"), "A-z_0.9~");
}

// The service fake stands in for the API and receives the error reports.
class BibleService : public test::BiblesDbTest {
protected:
    void SetUp() override {
        test::BiblesDbTest::SetUp();
        // Saved before anything is changed, because TearDown puts back exactly this copy.
        saved = appSettings();
        AppSettings settings = saved;
        settings.apiBaseUrl = service.baseUrl();
        setAppSettings(settings);
        AppErrorHandler::resetForTests();
        // Accepts reports from the start, so a test that provokes an error need not set up this
        // route itself.
        service.on("POST", "/api/v1/client-errors", FakeResponse::json(201, {{"ok", true}}));
        api = std::make_shared<ApiClient>(service.baseUrl());
    }
    // Undoes SetUp in reverse order; the base fixture goes last because it was set up first.
    void TearDown() override {
        AppErrorHandler::resetForTests();
        setAppSettings(saved);
        test::BiblesDbTest::TearDown();
    }

    // The report codes the service received.
    QStringList reportedCodes() {
        // The condition never holds, so the whole wait passes and late reports get time to arrive.
        // Without it, an empty list could just mean that a report was still on its way.
        qv::test::waitUntil([] { return false; }, 50);
        QStringList codes;
        // An entry is the code and the context with a blank between. A report without error_code
        // makes at() throw, while a missing context reads as empty text.
        for (const auto& r : service.requests("POST", "/api/v1/client-errors"))
            codes << QString::fromStdString(r.json().at("error_code").get<std::string>()) + " " +
                         QString::fromStdString(r.json().value("context", std::string()));
        return codes;
    }

    AppSettings saved;
    FakeService service;
    std::shared_ptr<ApiClient> api;
};

// Six elements come in and the three objects among them survive; the text, the number and the null
// are skipped without failing the list. Ids 3 and 1 keep that order, so nothing may sort here.
TEST_F(BibleService, CloudVersionsInServiceOrderWithoutNonObjects) {
    service.on("GET", "/api/v1/bible-versions",
               FakeResponse::json(Json::parse(
                   R"([{"id":3,"name":"New International Version","abbreviation":"NIV","year":2011},
                       "junk", 5, null,
                       {"id":1,"name":"King James Version","abbreviation":"KJV"},
                       {"name":"No abbreviation"}])")));
    const auto versions = qv::test::run(BibleVersionsRepository(api).fetchCloudVersions());
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(versions[0],
              version(3, "NIV", BibleVersionSource::cloud, "New International Version", 2011));
    EXPECT_EQ(versions[1].year, 0);
    // An object without an abbreviation is kept, with empty text.
    EXPECT_EQ(versions[2].abbreviation, "");
    EXPECT_TRUE(reportedCodes().isEmpty());
}

TEST_F(BibleService, CloudVersionFailureIsReportedAndRethrown) {
    service.on("GET", "/api/v1/bible-versions", FakeResponse::json(500, {{"message", "down"}}));
    EXPECT_THROW(qv::test::run(BibleVersionsRepository(api).fetchCloudVersions()), ApiException);
    // The report may arrive after the exception has reached the caller, so the test waits for it
    // first. The exact comparison below then shows that there was one report and not several.
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return !service.requests("POST", "/api/v1/client-errors").isEmpty(); }));
    EXPECT_EQ(reportedCodes(), QStringList({"bibles-001 GET /api/v1/bible-versions cloud sync"}));

    // A malformed element is a failure of the list as well.
    service.on("GET", "/api/v1/bible-versions",
               FakeResponse::json(Json::parse(R"([{"abbreviation":7}])")));
    // Unlike a non-object, which is skipped, an object with a wrongly typed member makes the whole
    // call throw.
    EXPECT_THROW(qv::test::run(BibleVersionsRepository(api).fetchCloudVersions()), FormatError);
}

// The verses object maps verse numbers to texts. Entries whose key is no positive number ("0",
// "x", "-4") or whose value is no text ("3":3) are dropped, which leaves 1, 2 and 13.
TEST_F(BibleService, CloudChapterRequestHasTheExactQuery) {
    service.on(
        "GET", "/api/v1/verses",
        FakeResponse::json(Json::parse(
            R"({"verses":{"1":"Though I speak","2":"And though I have","0":"zero","x":"letter","3":3,"-4":"minus","13":"And now abideth"}})")));
    BibleVersesRepository repository(api, LocalBiblesRepository());
    const ChapterVerses verses = qv::test::run(
        repository.fetchChapter("1 Corinthians", 13, version(7, "NIV", BibleVersionSource::cloud)));
    EXPECT_EQ(
        verses,
        (ChapterVerses{{1, "Though I speak"}, {2, "And though I have"}, {13, "And now abideth"}}));

    const auto requests = service.requests("GET", "/api/v1/verses");
    ASSERT_EQ(requests.size(), 1);
    // The whole target is compared, so the order of the parameters counts as well as the encoding.
    // The verse range is 1 to 200 for both chapters asked for here, whatever their real length.
    EXPECT_EQ(requests[0].target,
              QByteArray("/api/v1/verses?book=1+Corinthians&chapter=13&verse_start=1&verse_end=200"
                         "&version_id=7"));

    // Without a service id the parameter is left out.
    qv::test::run(repository.fetchChapter("John", 3,
                                          version(std::nullopt, "NIV", BibleVersionSource::cloud)));
    // value(1) gives an empty request if there was no second one, so the test then fails on the
    // comparison and not on a bad index.
    EXPECT_EQ(service.requests("GET", "/api/v1/verses").value(1).target,
              QByteArray("/api/v1/verses?book=John&chapter=3&verse_start=1&verse_end=200"));
}

TEST_F(BibleService, CloudChapterPayloadShapes) {
    BibleVersesRepository repository(api, LocalBiblesRepository());
    const auto niv = version(7, "NIV", BibleVersionSource::cloud);

    // An empty array is accepted as a chapter without verses, although the normal shape is an
    // object.
    service.on("GET", "/api/v1/verses", FakeResponse::json(Json::parse(R"({"verses":[]})")));
    EXPECT_TRUE(qv::test::run(repository.fetchChapter("John", 3, niv)).empty());

    // A filled array, a plain text and a missing member are refused. Taking them as empty would
    // pass off a broken answer as a chapter with no verses.
    for (const char* body : {R"({"verses":["a"]})", R"({"verses":"text"})", R"({})"}) {
        service.on("GET", "/api/v1/verses", FakeResponse::json(Json::parse(body)));
        try {
            qv::test::run(repository.fetchChapter("John", 3, niv));
            ADD_FAILURE() << body;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), "Unexpected verses payload");
        }
    }

    // Failures of the call itself reach the caller unchanged.
    service.on("GET", "/api/v1/verses", FakeResponse::json(404, {{"message", "no such"}}));
    EXPECT_THROW(qv::test::run(repository.fetchChapter("John", 3, niv)), ApiException);
}

TEST_F(BibleService, LocalChapterNeedsTheLocalId) {
    const QString path = file("bibles.db");
    // Opening through BiblesDb creates the file and its schema, which the raw connection needs
    // before it can insert rows.
    auto db = qv::test::run(BiblesDb::openAt(path));
    test::RawDb raw(path);
    const qint64 web = test::addVersion(raw, "WEB");
    test::addVerse(raw, web, "John", 3, 16, "For God so loved the world,");

    // The repository gets a function that opens the database, so the test can point it at its own
    // file and not the shared one.
    BibleVersesRepository repository(
        api, LocalBiblesRepository([path] { return BiblesDb::openAt(path); }));
    EXPECT_EQ(qv::test::run(repository.fetchChapter(
                  "John", 3, version(web, "WEB", BibleVersionSource::easyworship))),
              (ChapterVerses{{16, "For God so loved the world,"}}));
    // The local verses hang on the version's row id. Without one the call must throw, not return a
    // chapter that merely looks empty.
    try {
        qv::test::run(repository.fetchChapter(
            "John", 3, version(std::nullopt, "WEB", BibleVersionSource::easyworship)));
        ADD_FAILURE() << "no state error";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(),
                  QString::fromUtf8("Selected bible is missing its local id — re-sync to fix."));
    }
    // Neither the good nor the failing local fetch may fall back on the service.
    EXPECT_TRUE(service.requests("GET", "/api/v1/verses").isEmpty());
}

// The providers in a container of their own, on the shared database under a
// scratch application-support folder.
class BibleVersionLists : public BibleService {
protected:
    // HOME has to change before the shared database is reset, because its default path lies under
    // the home folder. A later BiblesDb::open() then works on the scratch file.
    void SetUp() override {
        BibleService::SetUp();
        savedHome = qgetenv("HOME");
        qputenv("HOME", dir.filePath("home").toUtf8());
        BiblesDb::resetForTests();
        asset = file("kjv-small.json");
        QFile f(asset);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"John":{"3":{"16":"For God so loved the world"}}})");
        f.close();

        container.overrideWith(preferencesProvider, prefsOverride);
        container.overrideWith(apiClientProvider, apiOverride);
        container.overrideWith(kjvSeedProvider, seedOverride);
        // The service's list belongs to a signed-in user.
        container.notifier(signedInSessionProvider).update(QStringLiteral("7"));
    }
    // The shared database is let go while HOME still names the scratch folder, so no later test is
    // handed it.
    void TearDown() override {
        BiblesDb::resetForTests();
        qputenv("HOME", savedHome);
        BibleService::TearDown();
    }

    // Opens the shared database first, so that file and tables exist, then adds the row over a
    // second connection. The providers are not told of this write: a list read earlier needs an
    // invalidate to show WEB.
    qint64 importWeb() {
        auto db = qv::test::run(BiblesDb::open());
        test::RawDb raw(BiblesDb::defaultPath());
        return test::addVersion(raw, "WEB", "easyworship");
    }
    BibleVersionList merged() {
        return qv::test::run(state::future(container, mergedBibleVersionsProvider));
    }

    QByteArray savedHome;
    QString asset;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    const state::Provider<std::shared_ptr<Preferences>> prefsOverride{
        "prefs", [this](state::Ref&) -> std::shared_ptr<Preferences> { return prefs; }};
    // The lambda reads api when the provider runs, not when this member is made; at that time api
    // is still null, as SetUp has yet to assign it.
    const state::Provider<std::shared_ptr<ApiClient>> apiOverride{
        "api", [this](state::Ref&) { return api; }};
    // The seed of a one-verse asset, so the lists need not wait for the whole text.
    const state::FutureProvider<bool> seedOverride{
        "seed", [this](state::Ref&) -> QCoro::Task<bool> {
            // Seeds through the same shared open that importWeb() uses, so seeded and imported
            // versions end up in one file.
            auto db = co_await BiblesDb::open();
            co_return co_await KjvSeeder::seedIfNeeded(*db, *prefs, asset);
        }};
    // Declared last and so destroyed first, while the overrides and preferences above still exist.
    state::Container container;
};

TEST_F(BibleVersionLists, MergedListFollowsTheRule) {
    service.on("GET", "/api/v1/bible-versions",
               FakeResponse::json(Json::parse(
                   R"([{"id":3,"abbreviation":"NIV"},{"id":1,"abbreviation":"KJV"}])")));
    importWeb();
    const auto list = merged();
    EXPECT_EQ(abbreviations(list), QStringList({"KJV/bundled", "NIV/cloud", "WEB/easyworship"}));
    // The stored version shows that seeding had run by the time the merged list was ready.
    EXPECT_EQ(prefs->getString("quorvantis_kjv_seed_version"), QString("1"));
    EXPECT_TRUE(reportedCodes().isEmpty());
}

TEST_F(BibleVersionLists, SignedOutTheServiceIsNotAskedAndLocalVersionsStillList) {
    service.on("GET", "/api/v1/bible-versions",
               FakeResponse::json(Json::parse(R"([{"id":3,"abbreviation":"NIV"}])")));
    // The signed-in read shows that the service does offer NIV, and it accounts for the one
    // request counted below.
    EXPECT_EQ(abbreviations(merged()), QStringList({"KJV/bundled", "NIV/cloud"}));
    // Changing the session is enough to rebuild the merge; no invalidate is called.
    container.notifier(signedInSessionProvider).update(std::nullopt);
    EXPECT_EQ(abbreviations(merged()), QStringList({"KJV/bundled"}));
    EXPECT_EQ(service.requests("GET", "/api/v1/bible-versions").size(), 1);
}

TEST_F(BibleVersionLists, ServiceDownStillListsLocalVersionsAndReports) {
    service.on("GET", "/api/v1/bible-versions", FakeResponse::status(503));
    importWeb();
    EXPECT_EQ(abbreviations(merged()), QStringList({"KJV/bundled", "WEB/easyworship"}));
    // The error stays visible on the cloud provider while the merge goes on without cloud
    // versions, so a 503 does not cost the user the local list.
    EXPECT_TRUE(container.read(cloudBibleVersionsProvider).hasError());
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return !service.requests("POST", "/api/v1/client-errors").isEmpty(); }));
    EXPECT_EQ(reportedCodes(), QStringList({"bibles-001 GET /api/v1/bible-versions cloud sync"}));
}

TEST_F(BibleVersionLists, InvalidatingALocalListRecomputesTheMerge) {
    service.on("GET", "/api/v1/bible-versions", FakeResponse::json(Json::array()));
    // This first read matters: it leaves a finished merge in the container, which the later steps
    // have to replace.
    EXPECT_EQ(abbreviations(merged()), QStringList({"KJV/bundled"}));
    importWeb();
    container.invalidate(localBibleVersionsProvider);
    // An old value may still be readable while the new one loads, so the condition asks for a
    // value that is no longer loading and has both entries.
    ASSERT_TRUE(qv::test::waitUntil([&] {
        const auto& value = container.read(mergedBibleVersionsProvider);
        return !value.isLoading() && value.hasValue() && value.value().size() == 2;
    }));
    EXPECT_EQ(abbreviations(merged()), QStringList({"KJV/bundled", "WEB/easyworship"}));
}

TEST_F(BibleVersionLists, VersesRepositoryProviderReadsBothSources) {
    service.on(
        "GET", "/api/v1/verses",
        FakeResponse::json(Json::parse(R"({"verses":{"16":"For God so loved the world,"}})")));
    qv::test::run(state::future(container, localBibleVersionsProvider));
    auto repository = container.read(bibleVersesRepositoryProvider);
    const auto local = qv::test::run(state::future(container, localBibleVersionsProvider));
    ASSERT_EQ(local.size(), 1u);
    // The two texts differ by the final comma: the seeded asset lacks it and the service sends it,
    // so each answer proves its source.
    EXPECT_EQ(qv::test::run(repository->fetchChapter("John", 3, local[0])),
              (ChapterVerses{{16, "For God so loved the world"}}));
    EXPECT_EQ(qv::test::run(repository->fetchChapter("John", 3,
                                                     version(9, "NIV", BibleVersionSource::cloud))),
              (ChapterVerses{{16, "For God so loved the world,"}}));
}

} // namespace
} // namespace qv::bibles
