/*
 * Runs the passage search notifier in a provider container against a fake service with two
 * lookups, full text and model. Tests script replies per query in two maps, hold some back with
 * hang() and release them later, so the order of arrival is chosen by the test. As-you-type search
 * asks full text and fills a cache. A full search uses cached or joined full-text hits, asks the
 * model when those are too few, and merges both by score. The closing tests check the merge and
 * the "enough hits" rule on their own.
 */
#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "features/verses/data/passage_repository.h"
#include "features/verses/providers/passage_search_provider.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using qv::Json;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::RecordedRequest;
using qv::test::waitUntil;
using namespace qv::verses;

// Requests are counted per path, so a test can tell which of the two lookups was asked.
constexpr const char* kFts = "/api/v1/passage/lookup-fts";
constexpr const char* kModel = "/api/v1/passage/lookup";

// n hits named after a tag, so the hits of different answers tell apart;
// scores fall from base.
Json hitList(const std::string& book, int n, int base = 100, int firstVerse = 1) {
    Json list = Json::array();
    // Verse and score move in opposite directions: hitList("Same", 3, 80, 1) gives verses 1, 2, 3
    // with scores 80, 79, 78. Distinct verses keep the hits from merging with each other.
    for (int i = 0; i < n; ++i) {
        list.push_back({{"book", book},
                        {"chapter", 1},
                        {"verse_start", firstVerse + i},
                        {"verse_end", firstVerse + i},
                        {"text", book + " text"},
                        {"score", base - i}});
    }
    return list;
}

FakeResponse answer(const Json& hits) {
    Json body = Json::object();
    body["matches"] = hits;
    return FakeResponse::json(body);
}

// The posted text is the key into the scripts. It arrives trimmed, so scripts are stored under the
// trimmed query.
QString queryOf(const RecordedRequest& request) {
    return QString::fromStdString(request.json().at("q").get<std::string>());
}

class PassageSearchTest : public ::testing::Test {
protected:
    // The override is set before a test first reads the search provider, so the notifier gets the
    // client of the fake service. The handlers look into the maps when a request comes in, so
    // scripts added later in a test still count.
    PassageSearchTest() : client(std::make_shared<qv::ApiClient>(service.baseUrl())) {
        container.overrideWith(qv::apiClientProvider, testClient);
        // Each lookup answers as scripted for its query; unscripted ones find nothing.
        service.on("POST", kFts, [this](const RecordedRequest& r) { return scripted(fts, r); });
        service.on("POST", kModel, [this](const RecordedRequest& r) { return scripted(model, r); });
    }

    // An unscripted query is a successful answer with no hits, not a failure. Tests that want an
    // error must script one.
    static FakeResponse scripted(const std::map<QString, FakeResponse>& script,
                                 const RecordedRequest& request) {
        auto it = script.find(queryOf(request));
        return it == script.end() ? answer(Json::array()) : it->second;
    }

    PassageSearch& notifier() { return container.notifier(passageSearchProvider); }
    const PassageSearchState& state() { return container.read(passageSearchProvider); }
    int calls(const char* path) { return int(service.requests("POST", path).size()); }
    // Waits until exactly n hits show. The first check is needed because matches has no value
    // before a first result.
    bool showsCount(int n) {
        return waitUntil([&] { return state().matches && state().matches->size() == n; });
    }
    // Gives entries such as "Hope 1", book and first verse; no result at all reads as an empty
    // list.
    QStringList shownBooks() {
        QStringList books;
        for (const auto& m : state().matches.value_or(PassageMatches{}))
            books.append(m.book + u' ' + QString::number(m.verseStart));
        return books;
    }
    // Fills the cache for a query through the as-you-type search.
    void cacheThroughLiveSearch(const QString& query, int hits) {
        // The query doubles as the book name, so the wait below can tell the new hits from older
        // ones even when the count is the same. At least one hit is needed, or hasResults() stays
        // false.
        fts[query] = answer(hitList(query.toStdString(), hits));
        notifier().liveSearch(query);
        // Previous hits stay on screen until the new ones replace them.
        ASSERT_TRUE(waitUntil([&] {
            return state().lastQuery == query && !state().loading && state().hasResults() &&
                   state().matches->first().book == query;
        })) << query.toStdString();
        // A failed ASSERT leaves this helper but not the calling test, hence the query in the
        // message.
        ASSERT_EQ(state().matches->size(), hits) << query.toStdString();
    }

    qv::test::FakeTimeSource time;
    FakeService service;
    std::shared_ptr<qv::ApiClient> client;
    std::map<QString, FakeResponse> fts;
    std::map<QString, FakeResponse> model;
    qv::state::Provider<std::shared_ptr<qv::ApiClient>> testClient{
        "apiClientProvider", [this](qv::state::Ref&) { return client; }};
    // Declared last and so destroyed first, while the overriding provider, the client and the
    // service still exist.
    qv::state::Container container;
};

TEST_F(PassageSearchTest, CachedFullTextHitsSkipTheModelOnlyWhenTheyCoverTheQuery) {
    struct Case {
        const char* query;
        int cachedHits;
        bool covered;
    };
    // One word needs 5 cached hits and two words need 10, so "mercy" with 4 and "amazing grace"
    // with 9 each fall one short.
    const Case cases[] = {
        {"grace", 5, true},
        {"mercy", 4, false},
        {"amazing grace", 9, false},
        {"living water", 10, true},
    };
    for (const Case& c : cases) {
        const QString query = QString::fromUtf8(c.query);
        cacheThroughLiveSearch(query, c.cachedHits);
        // Scores of 500 and 499 beat the cached ones, which start at 100, so a merge must put
        // these first.
        model[query] = answer(hitList("Model", 2, 500));
        const int ftsBefore = calls(kFts);
        const int modelBefore = calls(kModel);

        // The added blanks must be trimmed, or the cached entry would not be found. The task runs
        // at once up to its first real wait, so the state can be checked straight after launch.
        auto probe = qv::test::launch(notifier().search(QStringLiteral("  ") + query + u' '));
        if (c.covered) {
            // Shown at once, nothing asked.
            EXPECT_TRUE(probe->done) << c.query;
            EXPECT_FALSE(state().loading);
            EXPECT_FALSE(state().geminiPending);
            EXPECT_EQ(state().matches->size(), c.cachedHits);
            // Waits briefly for one request more than so far; that it does not come is the point.
            EXPECT_FALSE(service.waitForRequests(service.requestCount() + 1, 100));
        } else {
            // The cached hits show while the model is asked; no new full-text request.
            EXPECT_FALSE(state().loading) << c.query;
            EXPECT_TRUE(state().geminiPending) << c.query;
            EXPECT_EQ(state().matches->size(), c.cachedHits);
            ASSERT_TRUE(probe->wait());
            EXPECT_FALSE(state().geminiPending);
            // The books differ, so nothing folds together: 4 cached hits become 6, and 9 become
            // 11.
            EXPECT_EQ(state().matches->size(), c.cachedHits + 2);
            EXPECT_EQ(state().matches->first().book, "Model") << "merged by score";
            EXPECT_EQ(calls(kModel), modelBefore + 1);
        }
        EXPECT_EQ(calls(kFts), ftsBefore) << c.query;
        EXPECT_EQ(state().lastQuery, query);
    }
}

TEST_F(PassageSearchTest, FullTextFirstWithEnoughHitsIgnoresTheLaterModelAnswer) {
    const QString query = "the lord is";
    // Three words need 10 hits, so these 12 settle the search without the model.
    fts[query] = answer(hitList("Fts", 12));
    // With scores from 900 these would lead the list if they were merged, so a late merge could
    // not go unnoticed.
    model[query] = answer(hitList("Model", 3, 900)).hang();

    auto probe = qv::test::launch(notifier().search(query));
    EXPECT_TRUE(state().loading);
    EXPECT_TRUE(state().geminiPending);
    ASSERT_TRUE(showsCount(12));
    EXPECT_FALSE(state().loading);
    // The pending flag drops as soon as full text suffices, although the model's reply is still
    // held.
    EXPECT_FALSE(state().geminiPending);

    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(probe->wait());
    EXPECT_EQ(state().matches->size(), 12);
    EXPECT_FALSE(shownBooks().join(",").contains("Model"));
    EXPECT_FALSE(state().geminiPending);
    EXPECT_FALSE(state().loading);
}

TEST_F(PassageSearchTest, ModelFirstThenFullTextMerges) {
    const QString query = "the lord is my shepherd";
    // The full-text hits share one passage with the model's (verse 3).
    fts[query] = answer(hitList("Same", 4, 50, 3)).hang();
    // The model gives verses 1 to 3 with scores 80, 79, 78; full text gives verses 3 to 6 with 50,
    // 49, 48, 47. Seven hits with one shared passage leave six.
    model[query] = answer(hitList("Same", 3, 80, 1));

    auto probe = qv::test::launch(notifier().search(query));
    // The search task ends while the full-text reply is still held, so its later arrival has to be
    // awaited through the state.
    ASSERT_TRUE(probe->wait());
    EXPECT_EQ(state().matches->size(), 3);
    EXPECT_FALSE(state().geminiPending);
    EXPECT_FALSE(state().loading);

    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(showsCount(6));
    EXPECT_FALSE(state().geminiPending);
    const PassageMatches& shown = *state().matches;
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_GE(shown[i - 1].score, shown[i].score);
    // The full-text hit of the shared passage wins: its score stays.
    const auto shared =
        std::find_if(shown.begin(), shown.end(), [](const auto& m) { return m.verseStart == 3; });
    ASSERT_NE(shared, shown.end());
    // Had the model's copy won, verse 3 would show 78.
    EXPECT_EQ(shared->score, 50);
}

TEST_F(PassageSearchTest, BothLookupsFailingShowTheErrorBothEmptyShowNothing) {
    fts["broken"] = FakeResponse::json(500, {{"message", "down"}});
    model["broken"] = FakeResponse::json(503, {{"message", "down"}});
    // Puts an empty result in place first, so the failing search has something to remove. It also
    // accounts for the first full-text request in the counts below.
    notifier().liveSearch("stale hits");
    ASSERT_TRUE(waitUntil([&] { return !state().loading; }));

    auto failed = qv::test::launch(notifier().search("broken"));
    ASSERT_TRUE(failed->wait());
    ASSERT_TRUE(waitUntil([&] { return calls(kFts) == 2; }));
    // The state shows one fixed text, not the "down" the service sent.
    EXPECT_EQ(state().error, kPassageLookupError);
    EXPECT_FALSE(state().matches.has_value());
    EXPECT_FALSE(state().loading);
    EXPECT_FALSE(state().geminiPending);

    auto empty = qv::test::launch(notifier().search("nothing here"));
    ASSERT_TRUE(empty->wait());
    ASSERT_TRUE(waitUntil([&] { return calls(kFts) == 3; }));
    EXPECT_EQ(state().error, std::nullopt);
    // An empty list means "searched, nothing found", while no value means there is no result to
    // show; the two must stay apart.
    ASSERT_TRUE(state().matches.has_value());
    EXPECT_TRUE(state().matches->isEmpty());
    EXPECT_FALSE(state().hasResults());
}

TEST_F(PassageSearchTest, FailedModelLookupKeepsFullTextHitsWithoutError) {
    // Two hits are below the 5 needed for one word, so the search goes on waiting for the model.
    fts["grace"] = answer(hitList("Fts", 2));
    model["grace"] = FakeResponse::status(500).hang();
    auto probe = qv::test::launch(notifier().search("grace"));
    ASSERT_TRUE(showsCount(2));
    EXPECT_TRUE(state().geminiPending);
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(probe->wait());
    // The failed model lookup just ends the waiting; an error would be wrong with hits on screen.
    EXPECT_EQ(state().matches->size(), 2);
    EXPECT_EQ(state().error, std::nullopt);
    EXPECT_FALSE(state().geminiPending);
}

TEST_F(PassageSearchTest, AnOlderQuerysAnswerNeverReplacesANewerQuerysResults) {
    // As-you-type: 'grace' answers after 'gracious'.
    fts["grace"] = answer(hitList("Grace", 5)).hang();
    fts["gracious"] = answer(hitList("Gracious", 2));
    notifier().liveSearch("grace");
    // The first request must have reached the service before the next text is typed, or the order
    // of the replies would be open.
    ASSERT_TRUE(service.waitForRequests(1));
    notifier().liveSearch("gracious");
    ASSERT_TRUE(showsCount(2));
    ASSERT_TRUE(service.releaseHeld());
    // An empty hold shows that the reply has left, not that it was handled, so the next check
    // watches the state a while longer.
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 0; }));
    // Let the late reply arrive and be handled.
    EXPECT_FALSE(waitUntil([&] { return state().matches->size() != 2; }, 300));
    EXPECT_EQ(state().lastQuery, "gracious");
    EXPECT_TRUE(shownBooks().first().startsWith("Gracious"));

    // The late 'grace' hits were cached all the same: a search serves them without asking.
    const int before = service.requestCount();
    auto cached = qv::test::launch(notifier().search("grace"));
    // Five hits cover one word, so the search is done without a single wait.
    EXPECT_TRUE(cached->done);
    EXPECT_EQ(service.requestCount(), before);
    EXPECT_EQ(state().matches->size(), 5);

    // Full search: the older search's model answer comes last.
    model["faith"] = answer(hitList("Faith", 3)).hang();
    model["hope"] = answer(hitList("Hope", 1));
    auto older = qv::test::launch(notifier().search("faith"));
    // Full text finds nothing for either word. Once the reply for "faith" is held, "hope" is sure
    // to finish first.
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
    auto newer = qv::test::launch(notifier().search("hope"));
    ASSERT_TRUE(newer->wait());
    EXPECT_EQ(shownBooks(), QStringList{"Hope 1"});
    ASSERT_TRUE(service.releaseHeld());
    // The overtaken search still ends normally; its answer just leaves the state alone.
    ASSERT_TRUE(older->wait());
    EXPECT_EQ(state().lastQuery, "hope");
    EXPECT_EQ(shownBooks(), QStringList{"Hope 1"});
    EXPECT_FALSE(state().loading);
    EXPECT_FALSE(state().geminiPending);
}

// The cache holds 30 queries and drops them in the order they were stored. Each gets 5 hits,
// enough for one word, so a cached entry shows itself by causing no request.
TEST_F(PassageSearchTest, TheThirtyFirstCachedQueryEvictsTheOldestEvenIfUsedRecently) {
    for (int i = 0; i < 30; ++i)
        cacheThroughLiveSearch(QStringLiteral("word%1").arg(i), 5);
    // Using the oldest entry does not move it.
    notifier().liveSearch("word0");
    // A cached query is taken over at once, without waiting.
    EXPECT_EQ(state().lastQuery, "word0");
    cacheThroughLiveSearch("word30", 5);

    // "word1" is the next oldest after "word0"; finding it shows that just one entry was dropped.
    for (const char* query : {"word1", "word29", "word30"}) {
        const int before = service.requestCount();
        auto probe = qv::test::launch(notifier().search(query));
        EXPECT_TRUE(probe->done) << query;
        EXPECT_EQ(service.requestCount(), before) << query;
    }
    const int before = service.requestCount();
    auto evicted = qv::test::launch(notifier().search("word0"));
    ASSERT_TRUE(evicted->wait());
    // Without its cache entry the query asks both lookups again, hence two more requests.
    EXPECT_TRUE(service.waitForRequests(before + 2));
    // The sole model request of the whole test is this one, so the searches before it were served
    // from the cache.
    EXPECT_EQ(calls(kModel), 1);
}

TEST_F(PassageSearchTest, LiveSearchKeepsShownHitsWhileLoadingAndForgetsFailures) {
    fts["first"] = answer(hitList("First", 3));
    fts["second"] = answer(hitList("Second", 1)).hang();
    fts["broken"] = FakeResponse::status(500);

    notifier().liveSearch("first");
    EXPECT_TRUE(state().loading) << "nothing shown yet";
    ASSERT_TRUE(showsCount(3));
    EXPECT_FALSE(state().loading);

    notifier().liveSearch("second");
    EXPECT_FALSE(state().loading) << "previous hits stay visible";
    // lastQuery changes as the text is typed, so for a while it names a newer query than the hits
    // on screen.
    EXPECT_EQ(state().lastQuery, "second");
    EXPECT_EQ(state().matches->size(), 3);
    // The same text while it is in flight asks nothing more.
    notifier().liveSearch(" second ");
    ASSERT_TRUE(service.waitForRequests(2));
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(showsCount(1));
    // One request for "first" and one for "second": the padded repeat was trimmed and matched to
    // the request in flight.
    EXPECT_EQ(calls(kFts), 2);

    notifier().liveSearch("broken");
    ASSERT_TRUE(service.waitForRequests(3));
    // A failure has no visible sign to wait for, so this watches that the one shown hit stays.
    EXPECT_FALSE(waitUntil([&] { return state().matches->size() != 1; }, 200));
    EXPECT_EQ(state().lastQuery, "broken");
    // With hits on screen a failed as-you-type lookup is silent; the next test covers the case
    // with nothing shown.
    EXPECT_EQ(state().error, std::nullopt);
    // Not cached and no longer in flight: typing it again asks again.
    notifier().liveSearch("broken");
    EXPECT_TRUE(service.waitForRequests(4));
}

TEST_F(PassageSearchTest, AFailedLiveSearchWithNothingShownStopsLoadingAndSaysSo) {
    fts["broken"] = FakeResponse::json(500, {{"message", "down"}});
    notifier().liveSearch("broken");
    EXPECT_TRUE(state().loading) << "nothing shown yet";
    // Without hits to fall back on, loading must end and the error must show, or the view would
    // stay busy.
    ASSERT_TRUE(waitUntil([&] { return !state().loading; }));
    EXPECT_EQ(state().error, kPassageLookupError);
    EXPECT_FALSE(state().hasResults());
    EXPECT_EQ(state().lastQuery, "broken");
    // The next text clears the error as it starts.
    fts["grace"] = answer(hitList("Grace", 2));
    notifier().liveSearch("grace");
    EXPECT_EQ(state().error, std::nullopt);
    ASSERT_TRUE(showsCount(2));
}

TEST_F(PassageSearchTest, SearchJoinsTheAsYouTypeRequestForTheSameText) {
    const QString query = "in the beginning";
    fts[query] = answer(hitList("Fts", 10)).hang();
    model[query] = answer(hitList("Model", 1)).hang();
    notifier().liveSearch(query);
    // Full text has to be held before the search starts, so that it is the first reply released.
    ASSERT_TRUE(service.waitForRequests(1));
    auto probe = qv::test::launch(notifier().search(query));
    ASSERT_TRUE(service.waitForRequests(2));
    // The search adds the model request but waits on the full-text request already under way.
    EXPECT_EQ(calls(kFts), 1);
    EXPECT_EQ(calls(kModel), 1);

    // The full-text request was first in: it answers first and covers the query.
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(showsCount(10));
    EXPECT_FALSE(state().geminiPending);
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(probe->wait());
    // Ten hits cover three words, so the model's single hit is not added.
    EXPECT_EQ(state().matches->size(), 10);
    EXPECT_EQ(calls(kFts), 1);
}

// Blanks and tabs trim to nothing, and the whole state must equal a fresh one, lastQuery included.
TEST_F(PassageSearchTest, EmptyQueriesDoNothing) {
    auto probe = qv::test::launch(notifier().search("   "));
    EXPECT_TRUE(probe->done);
    notifier().liveSearch("\t");
    EXPECT_EQ(state(), PassageSearchState{});
    EXPECT_FALSE(service.waitForRequests(1, 100));
}

TEST_F(PassageSearchTest, DetectionBecomesTheResultAndClearResetsTheCounter) {
    notifier().setFromDetection("John", 3, "For God so loved the world", 16);
    // The same detection twice still counts twice, so a repeat can be noticed although the result
    // looks the same.
    notifier().setFromDetection("John", 3, "For God so loved the world", 16);
    EXPECT_EQ(state().externalQueryCount, 2);
    EXPECT_EQ(state().lastQuery, "John 3:16");
    // A detection replaces the result instead of adding to it.
    ASSERT_EQ(state().matches->size(), 1);
    const PassageMatch& m = state().matches->first();
    EXPECT_EQ(m.displayRef(), "John 3:16");
    EXPECT_EQ(m.text, "For God so loved the world");
    EXPECT_EQ(m.score, 0);
    EXPECT_FALSE(state().loading);

    // A search keeps the counter; clear brings it back to 0.
    fts["x y"] = answer(hitList("X", 1));
    auto probe = qv::test::launch(notifier().search("x y"));
    ASSERT_TRUE(probe->wait());
    EXPECT_EQ(state().externalQueryCount, 2);
    notifier().clear();
    EXPECT_EQ(state(), PassageSearchState{});
}

TEST_F(PassageSearchTest, RepliesAfterTheContainerIsGoneAreDropped) {
    fts["late"] = answer(hitList("Late", 1)).hang();
    model["late"] = answer(hitList("Late", 1)).hang();
    auto probe = qv::test::launch(notifier().search("late"));
    notifier().liveSearch("later");
    // Both lookups for "late" are held; "later" has no script and is not. Invalidating earlier
    // could miss a request still on its way.
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 2; }));
    container.invalidate(passageSearchProvider);
    // Releases every held reply after the notifier they belong to has been dropped.
    while (service.releaseHeld()) {
    }
    // The search must still come to an end, not hang or throw out of the wait.
    ASSERT_TRUE(probe->wait());
    // The state read now is a new default one; a late reply that still wrote to it would leave
    // hits or a query behind.
    EXPECT_EQ(state(), PassageSearchState{});
}

PassageMatch hit(const char* book, int chapter, int start, int end, int score,
                 const char* text = "") {
    PassageMatch m;
    m.book = book;
    m.chapter = chapter;
    m.verseStart = start;
    m.verseEnd = end;
    m.score = score;
    m.text = text;
    return m;
}

TEST(MergePassageMatchesTest, UnionWithoutRepeatsHighestScoreFirst) {
    // John 3:16 is in both lists with different scores and texts, to show whose copy is kept.
    const PassageMatches first = {hit("John", 3, 16, 16, 5, "fts"), hit("Rom", 8, 28, 28, 9)};
    const PassageMatches second = {hit("John", 3, 16, 16, 50, "model"), hit("John", 3, 16, 17, 7),
                                   hit("Ps", 23, 1, 1, 1)};
    const PassageMatches merged = mergePassageMatches(first, second);
    QStringList refs;
    for (const auto& m : merged)
        refs.append(m.displayRef());
    // Scores in order are 9, 7, 5 and 1. The first list's copy of John 3:16 stays with its 5; with
    // the other's 50 it would lead.
    EXPECT_EQ(refs, (QStringList{"Rom 8:28", "John 3:16-17", "John 3:16", "Ps 23:1"}));
    EXPECT_EQ(merged[2].text, "fts");
    EXPECT_EQ(merged[2].score, 5);

    // A missing list counts as an empty one, on either side or on both.
    EXPECT_EQ(mergePassageMatches(std::nullopt, second).size(), 3);
    EXPECT_EQ(mergePassageMatches(first, std::nullopt).size(), 2);
    EXPECT_TRUE(mergePassageMatches(std::nullopt, std::nullopt).isEmpty());
}

TEST(MergePassageMatchesTest, HitWithoutEndVerseMergesUnderEndVerseOne) {
    const PassageMatch noEnd = PassageMatch::fromJson(
        Json{{"book", "John"}, {"chapter", 3}, {"verse_start", 5}, {"score", 1}});
    EXPECT_EQ(noEnd.displayRef(), "John 3:5");
    // Hits are matched by the stored end verse, not by the printed reference. A missing end is
    // stored as 1, so it folds into the hit ending at 1, while the one ending at 5 stays apart
    // though it also prints as "John 3:5".
    const PassageMatches merged = mergePassageMatches(
        PassageMatches{noEnd}, PassageMatches{hit("John", 3, 5, 1, 9), hit("John", 3, 5, 5, 2)});
    EXPECT_EQ(merged.size(), 2);
}

TEST(FtsCoversQueryTest, FiveHitsForOneWordTenForMore) {
    auto hits = [](int n) {
        PassageMatches list;
        for (int i = 0; i < n; ++i)
            list.append(hit("John", 1, i + 1, i + 1, 0));
        return list;
    };
    EXPECT_TRUE(ftsCoversQuery("grace", hits(5)));
    EXPECT_FALSE(ftsCoversQuery("grace", hits(4)));
    // Blank text is held to the one-word limit of 5.
    EXPECT_TRUE(ftsCoversQuery("  ", hits(5)));
    // Runs of blanks and tabs part words without adding any: this is two words, so 9 hits are one
    // short.
    EXPECT_FALSE(ftsCoversQuery(" amazing \t grace ", hits(9)));
    EXPECT_TRUE(ftsCoversQuery("amazing grace", hits(10)));
    // The limit stays at 10 for longer queries, so 12 hits are enough for five words.
    EXPECT_TRUE(ftsCoversQuery("the lord is my shepherd", hits(12)));
}

} // namespace
