/*
 * Runs dictionary lookups against two fake HTTP servers: `service`, which answers the POSTs of
 * three sources, and `web`, which answers the one GET of the public source. A test registers its
 * routes first, calls startLookup, waits until the sources have settled, then reads the shared
 * state and the requests each server recorded. The state is filled source by source, so one source
 * may fail while the others load. The snapshot tests add a restart over the same preferences and
 * move the app clock by hand to age what was saved.
 */
#include "dictionary_fixture.h"

#include "core/services/persistence/persistent_store.h"
#include "core/settings/app_settings.h"

#include <gtest/gtest.h>

namespace qv::dictionary::test {
namespace {

using Kind = DictionaryLookupState::Kind;

// Mixes usable and unusable items: the examples hold an empty string and a number and the synonyms
// hold a number, so a parsed entry should keep just "by grace" and "favour". The word is put into
// the JSON text as it stands, so it must need no JSON escaping.
Json serviceAnswer(const char* word) {
    return Json::parse(QStringLiteral(R"({"entry":{"word":"%1","phonetic":"/g/",
        "meanings":[{"partOfSpeech":"noun","definitions":[{"definition":"favour","examples":["x"]}],
        "examples":["by grace", "", 3],"synonyms":["favour", 4],"antonyms":["<b>scorn</b>"]}]}})")
                           .arg(QLatin1String(word))
                           .toStdString());
}

// Unlike the service's object, this answer is a list, and its second element must be ignored. The
// phonetics begin with a number and an empty text, so a parser has to pass over both to reach the
// usable one. Examples sit on the definition here, and the list on the meaning is not to be read.
Json publicAnswer(const char* word) {
    return Json::parse(
        QStringLiteral(R"([{"word":"%1","phonetics":[7,{"text":""},{"text":"/gɹeɪs/"}],
        "meanings":[{"partOfSpeech":"noun","definitions":[{"definition":"favour","example":"saved by grace"},
        {"example":""}],"examples":["ignored"],"synonyms":["mercy"]}]},{"word":"second"}])")
            .arg(QLatin1String(word))
            .toStdString());
}

class DictionarySearchTest : public testing::Test, public DictionaryFixture {
protected:
    // Service routes echo the word found in the request body, while the public route gives the
    // "grace" entry for any word. Tests that look up another word can therefore check the public
    // request's target, but not the word in its entry.
    void answerEverything() {
        for (const char* path : {"/api/v1/define-mw", "/api/v1/define", "/api/v1/define-webster"})
            service.on("POST", path, [](const qv::test::RecordedRequest& r) {
                return FakeResponse::json(
                    serviceAnswer(r.json()["word"].get<std::string>().c_str()));
            });
        web.on("GET", "/api/v2/entries/en/*", FakeResponse::json(publicAnswer("grace")));
    }
    // Idle counts as unsettled along with loading, so this can succeed only after a lookup has
    // begun. An error is as settled as a loaded entry. Callers assert the result, because reading
    // a source that is still loading would make the later checks meaningless.
    bool allSettled() {
        return waitForState([](const DictionarySearchState& s) {
            for (DictionarySource source : kDictionarySources) {
                const Kind kind = s.resultFor(source).kind;
                if (kind == Kind::loading || kind == Kind::idle)
                    return false;
            }
            return true;
        });
    }
};

TEST_F(DictionarySearchTest, LooksTheFirstWordUpInFourSourcesAtOnce) {
    answerEverything();
    // Leading blanks are skipped, the text is cut at the next white space and the rest is
    // lowercased, so "  Grace \t Abounds " becomes "grace".
    EXPECT_TRUE(search().startLookup(QStringLiteral("  Grace \t Abounds ")));
    // The query and the four loading marks are checked before any waiting, so startLookup must set
    // them before it returns.
    EXPECT_EQ(state().query, "grace");
    for (DictionarySource source : kDictionarySources)
        EXPECT_EQ(state().resultFor(source).kind, Kind::loading);

    ASSERT_TRUE(allSettled());
    const auto posts = service.requests("POST", "/api/v1/define*");
    ASSERT_EQ(posts.size(), 3);
    QStringList paths;
    for (const auto& post : posts) {
        paths << QString::fromLatin1(post.path());
        EXPECT_EQ(post.body, QByteArray(R"({"word":"grace"})"));
        EXPECT_EQ(post.header("Authorization"), QByteArray("Bearer tok-1"));
    }
    // The three posts run side by side and may arrive in any order, so the paths are sorted before
    // the comparison.
    paths.sort();
    EXPECT_EQ(paths,
              QStringList({"/api/v1/define", "/api/v1/define-mw", "/api/v1/define-webster"}));
    const auto gets = web.requests();
    ASSERT_EQ(gets.size(), 1);
    EXPECT_EQ(gets[0].method, "GET");
    EXPECT_EQ(gets[0].target, "/api/v2/entries/en/grace");
    // The bearer token belongs to the service alone. The public host must receive neither it nor a
    // cookie.
    EXPECT_FALSE(gets[0].hasHeader("Authorization"));
    EXPECT_FALSE(gets[0].hasHeader("Cookie"));

    // The service rule: examples of definitions dropped, empty and non-text
    // examples skipped, markup kept as plain text.
    const auto mw = state().resultFor(DictionarySource::merriamWebster);
    ASSERT_TRUE(mw.isLoaded());
    EXPECT_EQ(mw.entry->word, "grace");
    EXPECT_EQ(mw.entry->source, "Merriam Webster Dictionary");
    EXPECT_EQ(mw.entry->phonetic, QString("/g/"));
    ASSERT_EQ(mw.entry->meanings.size(), 1);
    EXPECT_TRUE(mw.entry->meanings[0].definitions[0].examples.isEmpty());
    EXPECT_EQ(mw.entry->meanings[0].examples, QStringList({"by grace"}));
    EXPECT_EQ(mw.entry->meanings[0].synonyms, QStringList({"favour"}));
    EXPECT_EQ(mw.entry->meanings[0].antonyms, QStringList({"<b>scorn</b>"}));
    EXPECT_EQ(state().resultFor(DictionarySource::aiSearch).entry->source, "AI Dictionary");
    EXPECT_EQ(state().resultFor(DictionarySource::webster1828).entry->source,
              "Webster's Dictionary");

    // The public rule: the first element only, the phonetic from the first
    // phonetics object with a text, a definition's one example.
    const auto open = state().resultFor(DictionarySource::dictionary);
    ASSERT_TRUE(open.isLoaded());
    EXPECT_EQ(open.entry->source, "Open Dictionary");
    EXPECT_EQ(open.entry->phonetic, QString("/gɹeɪs/"));
    const auto& meaning = open.entry->meanings.at(0);
    // The reverse of the service rule: the "ignored" example on the meaning is left out, and the
    // one on the definition is kept.
    EXPECT_TRUE(meaning.examples.isEmpty());
    EXPECT_EQ(meaning.synonyms, QStringList({"mercy"}));
    ASSERT_EQ(meaning.definitions.size(), 2);
    EXPECT_EQ(meaning.definitions[0].examples, QStringList({"saved by grace"}));
    // The second definition has no definition text and an empty example. It still takes its place
    // in the list, with an empty text and no examples.
    EXPECT_EQ(meaning.definitions[1].definition, "");
    EXPECT_TRUE(meaning.definitions[1].examples.isEmpty());
}

TEST_F(DictionarySearchTest, ThePublicHostComesFromTheSettings) {
    const AppSettings saved = appSettings();
    AppSettings settings = saved;
    settings.dictionaryHost = web.baseUrl();
    setAppSettings(settings);
    // A new container is built after the settings change, with only the preferences and the API
    // client overridden, so the public host has to come from the settings.
    container = std::make_unique<state::Container>();
    container->overrideWith(preferencesProvider, prefsProvider);
    container->overrideWith(apiClientProvider, apiProvider);
    answerEverything();
    search().startLookup(QStringLiteral("Mercy"));
    // The outcome is kept in a variable because a failing ASSERT_TRUE returns from the test at
    // once. Asserting here would skip putting the saved settings back and leave this host in place
    // for later tests.
    const bool arrived = web.waitForRequests(1);
    setAppSettings(saved);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(web.requests()[0].target, "/api/v2/entries/en/mercy");
}

TEST_F(DictionarySearchTest, TheWordIsOnePathSegmentWhateverItHolds) {
    answerEverything();
    // Each reserved character is percent-encoded: / gives %2F, ? gives %3F, # gives %23 and %
    // gives %25. "Café" is lowercased first, then its é is written as the two UTF-8 bytes C3 A9.
    // The percent signs in "%2e%2e" are encoded too, so the text cannot turn into two dots when
    // decoded once.
    const std::vector<std::pair<QString, QByteArray>> cases{
        {"a/b?c#%", "/api/v2/entries/en/a%2Fb%3Fc%23%25"},
        {"Café", "/api/v2/entries/en/caf%C3%A9"},
        {"%2e%2e", "/api/v2/entries/en/%252e%252e"},
    };
    for (const auto& [word, target] : cases) {
        // Clearing the record makes the wait for one request, and the index 0 below, refer to this
        // word and not to the one before.
        web.clearRequests();
        ASSERT_TRUE(search().startLookup(word));
        ASSERT_TRUE(web.waitForRequests(1)) << word.toStdString();
        EXPECT_EQ(web.requests()[0].target, target) << word.toStdString();
        // All four sources finish before the next word begins, so no late request is counted for
        // the wrong word.
        ASSERT_TRUE(allSettled());
    }
    // The service gets the word as JSON, never in its path.
    EXPECT_EQ(service.requests("POST", "/api/v1/define-mw").size(), 3);
}

TEST_F(DictionarySearchTest, AWordOfDotsIsNeverSentToThePublicHost) {
    // As a path segment it would climb out of the entries path.
    answerEverything();
    web.clearRequests();
    for (const QString word : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("...")}) {
        ASSERT_TRUE(search().startLookup(word));
        ASSERT_TRUE(allSettled());
        // The public source ends with "no result" without a request, while the service is still
        // asked, since there the word travels in the body.
        EXPECT_EQ(state().resultFor(DictionarySource::dictionary).message, kNoResult);
        EXPECT_TRUE(state().resultFor(DictionarySource::aiSearch).isLoaded());
    }
    EXPECT_TRUE(web.requests().isEmpty());
    // Only words made up wholly of dots are held back. One other character is enough for the word
    // to be sent, leading dots included.
    ASSERT_TRUE(search().startLookup(QStringLiteral("..a")));
    ASSERT_TRUE(web.waitForRequests(1));
    EXPECT_EQ(web.requests()[0].target, "/api/v2/entries/en/..a");
}

// One row of the table: what each server answers and what each side must then show. There is no
// kind for the public side because it ends in an error in each row. The name is printed when a
// check fails.
struct OutcomeCase {
    const char* name;
    FakeResponse service;
    FakeResponse web;
    Kind serviceKind;
    QString serviceMessage;
    QString webMessage;
};

TEST_F(DictionarySearchTest, OutcomesOfEachSourceStandAlone) {
    // The two sides sort failures differently. For the service, a missing or non-object entry
    // means no result, while an error status or a malformed meaning or definition means a network
    // error. For the public host, the 404, the 500 and the empty list mean no result, while text
    // that is not JSON, an element that is not an object and a dropped connection mean a network
    // error.
    const std::vector<OutcomeCase> cases{
        {"not found / no entry", FakeResponse::json(Json::object()),
         FakeResponse::json(404, Json{{"title", "No Definitions Found"}}), Kind::error, kNoResult,
         kNoResult},
        {"error status / empty list", FakeResponse::json(500, Json{{"message", "boom"}}),
         FakeResponse::json(Json::array()), Kind::error, kNetworkError, kNoResult},
        {"entry not an object / not JSON", FakeResponse::json(Json{{"entry", "grace"}}),
         FakeResponse::raw(200, "<html>", "text/html"), Kind::error, kNoResult, kNetworkError},
        {"meaning not an object / element not an object",
         FakeResponse::json(Json::parse(R"({"entry":{"word":"w","meanings":[1]}})")),
         FakeResponse::json(Json::parse("[1]")), Kind::error, kNetworkError, kNetworkError},
        {"unreachable / dropped",
         FakeResponse::json(serviceAnswer("w")),
         FakeResponse().drop(),
         Kind::loaded,
         {},
         kNetworkError},
        {"definition not an object / public 500",
         FakeResponse::json(Json::parse(R"({"entry":{"meanings":[{"definitions":["x"]}]}})")),
         FakeResponse::json(500, Json::array()), Kind::error, kNetworkError, kNoResult},
    };
    // Numbers the words word1, word2 and so on. A word that already has a loaded source is not
    // looked up again, so with one fixed word the row after the loaded one would be refused by
    // startLookup.
    int n = 0;
    for (const OutcomeCase& c : cases) {
        // Routes of the previous row are removed first, so that each row is answered only by its
        // own responses.
        service.clearRoutes();
        web.clearRoutes();
        for (const char* path : {"/api/v1/define-mw", "/api/v1/define", "/api/v1/define-webster"})
            service.on("POST", path, c.service);
        web.on("GET", "/api/v2/entries/en/*", c.web);
        ASSERT_TRUE(search().startLookup(QStringLiteral("word%1").arg(++n)));
        ASSERT_TRUE(allSettled()) << c.name;
        for (DictionarySource source :
             {DictionarySource::merriamWebster, DictionarySource::aiSearch,
              DictionarySource::webster1828}) {
            EXPECT_EQ(state().resultFor(source).kind, c.serviceKind) << c.name;
            EXPECT_EQ(state().resultFor(source).message, c.serviceMessage) << c.name;
        }
        EXPECT_EQ(state().resultFor(DictionarySource::dictionary).kind, Kind::error) << c.name;
        EXPECT_EQ(state().resultFor(DictionarySource::dictionary).message, c.webMessage) << c.name;
    }
}

TEST_F(DictionarySearchTest, TheServiceBeingDownGivesNetworkErrorEverywhereButThePublicHost) {
    // The public route is the only one that can still answer, which shows that its lookup does not
    // depend on the service.
    service.shutdown();
    web.on("GET", "/api/v2/entries/en/*", FakeResponse::json(publicAnswer("grace")));
    ASSERT_TRUE(search().startLookup(QStringLiteral("grace")));
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(state().resultFor(DictionarySource::aiSearch).message, kNetworkError);
    EXPECT_TRUE(state().resultFor(DictionarySource::dictionary).isLoaded());
}

TEST_F(DictionarySearchTest, ThePublicHostGetsEightSecondsOfTheAppClock) {
    answerEverything();
    web.clearRoutes();
    web.on("GET", "/api/v2/entries/en/*", FakeResponse().hang());
    ASSERT_TRUE(search().startLookup(QStringLiteral("grace")));
    // The clock may move only once the service sources are loaded and the public request has
    // arrived. Then the public lookup is the only one still waiting, and the deadline can touch
    // nothing else.
    ASSERT_TRUE(waitForState([](const DictionarySearchState& s) {
        return s.resultFor(DictionarySource::webster1828).isLoaded() &&
               s.resultFor(DictionarySource::merriamWebster).isLoaded() &&
               s.resultFor(DictionarySource::aiSearch).isLoaded();
    }));
    ASSERT_TRUE(web.waitForRequests(1));
    // At 7,999 ms the source must still be loading, even after pending work has run. The 1 ms
    // added below makes 8,000 and ends the lookup with a network error.
    clock.advance(7'999);
    settle();
    EXPECT_EQ(state().resultFor(DictionarySource::dictionary).kind, Kind::loading);
    clock.advance(1);
    ASSERT_TRUE(waitForState([](const DictionarySearchState& s) {
        return s.resultFor(DictionarySource::dictionary).kind == Kind::error;
    }));
    EXPECT_EQ(state().resultFor(DictionarySource::dictionary).message, kNetworkError);
    EXPECT_TRUE(state().resultFor(DictionarySource::aiSearch).isLoaded());
}

TEST_F(DictionarySearchTest, ARedirectAwayFromHttpsIsNotFollowed) {
    answerEverything();
    web.clearRoutes();
    web.on("GET", "/api/v2/entries/en/*",
           FakeResponse::status(302).header("Location", web.baseUrl().toUtf8() + "/elsewhere"));
    // The redirect target would give a good entry. If the redirect were followed, the source would
    // load and this request would be recorded, so both checks below would fail.
    web.on("GET", "/elsewhere", FakeResponse::json(publicAnswer("grace")));
    ASSERT_TRUE(search().startLookup(QStringLiteral("grace")));
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(state().resultFor(DictionarySource::dictionary).message, kNetworkError);
    EXPECT_TRUE(web.requests("GET", "/elsewhere").isEmpty());
}

TEST_F(DictionarySearchTest, AnOversizedPublicAnswerIsRefused) {
    answerEverything();
    web.clearRoutes();
    // The body is well-formed JSON, so its size and not a parse error is what gets it refused. The
    // wrapper adds 13 bytes to the letters, which puts the whole 23 bytes over the limit.
    QByteArray huge = "[{\"word\":\"";
    huge += QByteArray(PublicDictionaryClient::kMaxBodyBytes + 10, 'a');
    huge += "\"}]";
    web.on("GET", "/api/v2/entries/en/*", FakeResponse::raw(200, huge, "application/json"));
    ASSERT_TRUE(search().startLookup(QStringLiteral("grace")));
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(state().resultFor(DictionarySource::dictionary).message, kNetworkError);
}

TEST_F(DictionarySearchTest, AnswersForAReplacedWordAreDropped) {
    answerEverything();
    web.clearRoutes();
    web.on("GET", "/api/v2/entries/en/first", FakeResponse::json(publicAnswer("first")).holdBody());
    web.on("GET", "/api/v2/entries/en/second", FakeResponse::json(404, Json::object()));
    ASSERT_TRUE(search().startLookup(QStringLiteral("first")));
    // Waiting until the body is held makes sure the first lookup is really in flight when the
    // second word replaces it.
    ASSERT_TRUE(qv::test::waitUntil([&] { return web.heldCount() == 1; }));
    ASSERT_TRUE(search().startLookup(QStringLiteral("second")));
    ASSERT_TRUE(allSettled());
    // A copy taken before the release, so that the whole state can be compared afterwards. A late
    // answer that changed any source would show up there, not just one filed under the public
    // source.
    const DictionarySearchState before = state();
    ASSERT_TRUE(web.releaseHeld());
    // The held answer is read and filed (or not) within this time.
    qv::test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(state().query, "second");
    EXPECT_EQ(state().resultFor(DictionarySource::dictionary).message, kNoResult);
    EXPECT_EQ(state().toJson(), before.toJson());

    // Filing by hand follows the same rule, whatever the outcome holds.
    search().completeLookup(DictionarySource::aiSearch, QStringLiteral("first"),
                            DictionaryLookupState::error(kNetworkError));
    EXPECT_TRUE(state().resultFor(DictionarySource::aiSearch).isLoaded());
}

// What decides is whether any source has loaded for the current word, not whether the word was
// searched before.
TEST_F(DictionarySearchTest, AWordWithAResultIsNotFetchedAgainButOneWithoutIs) {
    // All four fail: searching again fetches again.
    service.on("POST", "/api/v1/define*", FakeResponse::json(500, Json::object()));
    web.on("GET", "/api/v2/entries/en/*", FakeResponse::json(404, Json::object()));
    ASSERT_TRUE(search().startLookup(QStringLiteral("grace")));
    ASSERT_TRUE(allSettled());
    // Blank input is refused and sends nothing. That is why the count below is 2: one public
    // request for "grace" and one for "Grace".
    EXPECT_FALSE(search().startLookup(QStringLiteral("")));
    EXPECT_FALSE(search().startLookup(QStringLiteral("   ")));
    ASSERT_TRUE(search().startLookup(QStringLiteral("Grace")));
    ASSERT_TRUE(allSettled());
    EXPECT_EQ(web.requests().size(), 2);

    // One source loaded: the same word again begins nothing.
    web.on("GET", "/api/v2/entries/en/*", FakeResponse::json(publicAnswer("grace")));
    // Only the first word counts, so this is "grace" once more. With four errors on record it is
    // fetched a third time, and now the public source loads.
    ASSERT_TRUE(search().startLookup(QStringLiteral("grace  again")));
    ASSERT_TRUE(allSettled());
    const int posts = int(service.requests("POST", "/api/v1/define*").size());
    // Trimmed and lowercased, this is the current word. One loaded source is enough to refuse it,
    // although the three service sources failed, so neither count may rise.
    EXPECT_FALSE(search().startLookup(QStringLiteral(" GRACE")));
    settle();
    EXPECT_EQ(web.requests().size(), 3);
    EXPECT_EQ(service.requests("POST", "/api/v1/define*").size(), posts);
}

TEST_F(DictionarySearchTest, AWordSearchedAgainWhileLoadingFetchesAgainAndKeepsBothAnswers) {
    answerEverything();
    web.clearRoutes();
    // The first request gets an entry whose body is held back, the second a 404. The service hangs
    // meanwhile, so the public source is the only one whose state can change.
    web.onSequence("GET", "/api/v2/entries/en/grace",
                   {FakeResponse::json(publicAnswer("grace")).holdBody(),
                    FakeResponse::json(404, Json::object())});
    service.clearRoutes();
    service.on("POST", "/api/v1/define*", FakeResponse().hang());
    ASSERT_TRUE(search().startLookup(QStringLiteral("grace")));
    ASSERT_TRUE(qv::test::waitUntil([&] { return web.heldCount() == 1; }));
    // Loading is not a result, so the same word starts a second full lookup.
    ASSERT_TRUE(search().startLookup(QStringLiteral("grace")));
    ASSERT_TRUE(waitForState([](const DictionarySearchState& s) {
        return s.resultFor(DictionarySource::dictionary).kind == Kind::error;
    }));
    // The earlier fetch of the same word still files its answer.
    ASSERT_TRUE(web.releaseHeld());
    // Answers are matched by word, not by lookup. The held entry still belongs to the current
    // query, so it replaces the error that the second fetch filed.
    ASSERT_TRUE(waitForState([](const DictionarySearchState& s) {
        return s.resultFor(DictionarySource::dictionary).isLoaded();
    }));
    // Both lookups' posts are in flight; wait for the second three to arrive.
    EXPECT_TRUE(qv::test::waitUntil(
        [&] { return service.requests("POST", "/api/v1/define*").size() == 6; }));
}

// The snapshot ----------------------------------------------------------------

class DictionarySnapshotTest : public DictionarySearchTest {
protected:
    // Leaves a saved snapshot with all four sources loaded. A failing assertion in here returns
    // from this helper only, and the calling test carries on.
    void lookUpGrace() {
        answerEverything();
        ASSERT_TRUE(search().startLookup(QStringLiteral("grace")));
        ASSERT_TRUE(allSettled());
    }
};

TEST_F(DictionarySnapshotTest, ARestartWithinThreeHoursRestoresQueryAndCards) {
    lookUpGrace();
    const Json written = state().toJson();
    // Two hours, in milliseconds, is inside the three-hour limit.
    clock.advance(2LL * 60 * 60 * 1000);
    restart();
    // The restore does not happen while the state is built. It is empty right after the restart
    // and filled once pending work has run, so a reader must cope with both.
    EXPECT_TRUE(state().isEmpty());
    settle();
    EXPECT_EQ(state().query, "grace");
    EXPECT_EQ(state().toJson(), written);
    EXPECT_EQ(state().resultFor(DictionarySource::merriamWebster).entry->word, "grace");
}

TEST_F(DictionarySnapshotTest, ASnapshotOlderThanThreeHoursIsNotRestored) {
    lookUpGrace();
    // One minute past the three hours, so the snapshot is clearly too old and the state stays
    // empty.
    clock.advance(3LL * 60 * 60 * 1000 + 60 * 1000);
    restart();
    settle();
    EXPECT_TRUE(state().isEmpty());
}

TEST_F(DictionarySnapshotTest, ALookupBegunBeforeTheRestoreIsKept) {
    lookUpGrace();
    restart();
    web.on("GET", "/api/v2/entries/en/*", FakeResponse().hang());
    // This lookup begins before settle() gives the restore its chance to run. The restore must
    // then leave the state alone, or "grace" would replace the word just asked for. The hanging
    // route keeps the public source loading, so its state can be checked.
    ASSERT_TRUE(search().startLookup(QStringLiteral("mercy")));
    settle();
    EXPECT_EQ(state().query, "mercy");
    EXPECT_EQ(state().resultFor(DictionarySource::dictionary).kind, Kind::loading);
}

TEST_F(DictionarySnapshotTest, LoadingIsRestoredAsIdleAndUnknownSourcesAreSkipped) {
    PersistentStore store(*prefs);
    // Written straight to the store to get shapes a lookup would not leave behind: an error
    // without a message, a plain string where an object belongs, and a source name that is not
    // known.
    store.writeJson(DictionarySearch::kSnapshotKey, Json::parse(R"({"query":"hope","results":{
        "merriamWebster":{"type":"loading"},
        "aiSearch":{"type":"error"},
        "dictionary":{"type":"loaded","entry":{"word":"hope","meanings":[]}},
        "webster1828":"loaded",
        "oxford":{"type":"loaded","entry":{"word":"hope"}}}})"));
    restart();
    EXPECT_TRUE(state().isEmpty());
    settle();
    EXPECT_EQ(state().query, "hope");
    // The three object entries of known sources survive. The string and "oxford" are dropped, and
    // webster1828 then reads as idle because it has no entry.
    EXPECT_EQ(state().results.size(), 3);
    EXPECT_EQ(state().resultFor(DictionarySource::merriamWebster).kind, Kind::idle);
    EXPECT_EQ(state().resultFor(DictionarySource::aiSearch).message, "Unknown");
    EXPECT_EQ(state().resultFor(DictionarySource::dictionary).entry->word, "hope");
    EXPECT_EQ(state().resultFor(DictionarySource::webster1828).kind, Kind::idle);
    // Two sources read as idle, yet this is false: a single result that is not idle is enough to
    // make it so.
    EXPECT_FALSE(state().anyIdle());
}

TEST_F(DictionarySnapshotTest, TheSnapshotFollowsEveryChangeAndClearRemovesIt) {
    answerEverything();
    web.clearRoutes();
    web.on("GET", "/api/v2/entries/en/*", FakeResponse().hang());
    ASSERT_TRUE(search().startLookup(QStringLiteral("grace")));
    // A second store over the same preferences, so it reads what the search itself has written.
    PersistentStore store(*prefs);
    // Read without any waiting, so the snapshot must already be written, loading marks included,
    // when startLookup returns.
    auto saved = store.readJson(DictionarySearch::kSnapshotKey);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["results"]["dictionary"]["type"], "loading");
    ASSERT_TRUE(waitForState([](const DictionarySearchState& s) {
        return s.resultFor(DictionarySource::webster1828).isLoaded();
    }));
    saved = store.readJson(DictionarySearch::kSnapshotKey);
    EXPECT_EQ((*saved)["results"]["webster1828"]["type"], "loaded");
    // The results are saved in lookup order. In alphabetical order aiSearch would come first.
    EXPECT_EQ((*saved)["results"].begin().key(), "merriamWebster");

    // Clearing must also remove the stored snapshot, or the next start would bring the old word
    // back.
    search().clear();
    EXPECT_TRUE(state().isEmpty());
    EXPECT_TRUE(state().anyIdle());
    EXPECT_FALSE(store.readJson(DictionarySearch::kSnapshotKey));
}

TEST(DictionarySearchStateTest, DerivedValues) {
    DictionarySearchState s;
    EXPECT_TRUE(s.anyIdle());
    EXPECT_FALSE(s.anyLoaded());
    s.query = "grace";
    // A query alone changes nothing here. It takes a result, even an error, to make anyIdle()
    // false.
    EXPECT_TRUE(s.anyIdle());
    s.results[DictionarySource::aiSearch] = DictionaryLookupState::error(kNoResult);
    EXPECT_FALSE(s.anyIdle());
    EXPECT_EQ(s.resultFor(DictionarySource::dictionary).kind, Kind::idle);
    s.results[DictionarySource::dictionary] = DictionaryLookupState::loaded({});
    EXPECT_TRUE(s.anyLoaded());
    // Sources without a result are left out of the JSON, so the first key is aiSearch and not
    // merriamWebster, which comes earlier in lookup order.
    EXPECT_EQ(s.toJson()["results"].begin().key(), "aiSearch");
}

} // namespace
} // namespace qv::dictionary::test
