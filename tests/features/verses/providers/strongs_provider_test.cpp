/*
 * Checks how Strong's entries and chapter word tags are fetched, parsed and shared, against a fake
 * HTTP service and a clock that is moved by hand. The repository tests that depend on timing
 * launch a fetch as a task, wait for its request to reach the service, then advance time until the
 * retry pause or the deadline falls due. The provider tests go through a container whose client
 * provider is overridden, so they reach the same fake service. The parsing test feeds JSON
 * straight to the value types and sends nothing.
 */
#include "base/errors.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/api/api_exception.h"
#include "features/verses/providers/strongs_provider.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using qv::Json;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::launch;
using namespace qv::verses;

Json entryJson(const char* id) {
    return Json{{"id", id}, {"lemma", "logos"}, {"definition", "word"}};
}

// Member order matters here: the client takes its base URL from the service, and the container,
// declared last, is destroyed first, while the override and the client it refers to still exist.
class StrongsTest : public ::testing::Test {
protected:
    StrongsTest() : client(std::make_shared<qv::ApiClient>(service.baseUrl())) {
        container.overrideWith(qv::apiClientProvider, testClient);
    }
    // The repository is a temporary that is gone once the launching statement ends, so a fetch
    // still suspended by then must not reach back into it.
    StrongsRepository repository() { return StrongsRepository(client); }
    // Holds while the earliest timer is a full retry delay away. It turns false once time is
    // advanced, and a pending 15 s deadline alone does not satisfy it.
    bool retryPending() const { return time.nextDueInMs() == StrongsRepository::kRetryDelayMs; }
    int count(const QString& pattern) { return int(service.requests("GET", pattern).size()); }

    qv::test::FakeTimeSource time;
    FakeService service;
    std::shared_ptr<qv::ApiClient> client;
    // The lambda reads the client through the captured fixture when the provider is evaluated, so
    // the fixture has to outlive the container.
    qv::state::Provider<std::shared_ptr<qv::ApiClient>> testClient{
        "apiClientProvider", [this](qv::state::Ref&) { return client; }};
    qv::state::Container container;
};

TEST_F(StrongsTest, A503ThenA200IsRetriedOnceAfter200Ms) {
    service.onSequence("GET", "/api/v1/strongs/G3056",
                       {FakeResponse::status(503), FakeResponse::json(entryJson("G3056"))});
    auto probe = launch(repository().fetchEntry("G3056"));
    ASSERT_TRUE(service.waitForRequests(1));
    // The retry's pause is the only timer due in 200 ms (the call's deadline is 15 s).
    ASSERT_TRUE(qv::test::waitUntil([&] { return retryPending() || probe->done; }));
    // The wait above also ends when the fetch finishes without pausing; this line then reports
    // that case at once.
    ASSERT_FALSE(probe->done);
    // 199 of the 200 ms pass, so a second request now would be too early; the single millisecond
    // after the check makes the retry due.
    time.advance(199);
    EXPECT_FALSE(service.waitForRequests(2, 100)) << "retried before 200 ms";
    time.advance(1);
    ASSERT_TRUE(probe->wait());
    EXPECT_EQ(count("/api/v1/strongs/G3056"), 2);
    // The result is an optional: this confirms that there is an entry before the next line
    // dereferences it.
    ASSERT_TRUE(probe->get());
    EXPECT_EQ(probe->get()->id, "G3056");
}

TEST_F(StrongsTest, OutcomesByStatus) {
    struct Case {
        const char* name;
        // Given out in order. The row "two 503s fail" lists one answer but expects two requests,
        // so it relies on the last answer being repeated.
        QList<FakeResponse> answers;
        int requests;
        // Looked at only when errorStatus is 0, since a fetch that throws has no value to test.
        bool isNull;
        int errorStatus; // 0: no error
    };
    const Case cases[] = {
        {"404 is no entry", {FakeResponse::status(404)}, 1, true, 0},
        {"400 is no entry", {FakeResponse::status(400)}, 1, true, 0},
        {"two 503s fail", {FakeResponse::status(503)}, 2, false, 503},
        {"401 is not retried", {FakeResponse::status(401)}, 1, false, 401},
        {"503 then 404 is no entry",
         {FakeResponse::status(503), FakeResponse::status(404)},
         2,
         true,
         0},
    };
    for (const Case& c : cases) {
        // The rows share one path, so without this the requests of earlier rows would be added to
        // the count.
        service.clearRequests();
        service.onSequence("GET", "/api/v1/strongs/H1", c.answers);
        auto probe = launch(repository().fetchEntry("H1"));
        // The condition also drives the clock: a poll that finds the retry pause pending skips
        // over it. Rows without a retry just wait for the task, so one loop serves both kinds.
        ASSERT_TRUE(qv::test::waitUntil([&] {
            if (retryPending())
                time.advance(StrongsRepository::kRetryDelayMs);
            return probe->done;
        })) << c.name;
        EXPECT_EQ(count("/api/v1/strongs/H1"), c.requests) << c.name;
        if (c.errorStatus) {
            try {
                probe->get();
                // Reached when get() returns although the row expects an error.
                ADD_FAILURE() << c.name;
            } catch (const qv::ApiException& e) {
                EXPECT_EQ(e.statusCode(), c.errorStatus) << c.name;
            }
        } else {
            EXPECT_EQ(!probe->get().has_value(), c.isNull) << c.name;
        }
    }
}

TEST_F(StrongsTest, ATimeoutIsNotRetried) {
    service.on("GET", "/api/v1/strongs/H2", FakeResponse::json(entryJson("H2")).hang());
    auto probe = launch(repository().fetchEntry("H2"));
    ASSERT_TRUE(service.waitForRequests(1));
    time.advance(qv::ApiClient::kDefaultTimeout.count());
    ASSERT_TRUE(probe->wait());
    EXPECT_THROW(probe->get(), qv::TimeoutError);
    // Five times the retry delay, so a retry scheduled after the timeout would have fallen due by
    // now.
    time.advance(1000);
    EXPECT_FALSE(service.waitForRequests(2, 100));
    service.releaseHeld();
}

TEST_F(StrongsTest, EntryParsingRules) {
    Json j = entryJson("G26");
    // A whole number written as 12.0 is accepted as a count, a breakdown that is not a list
    // becomes empty, and a null lemma becomes an empty string.
    j["usage_total_count"] = 12.0;
    j["usage_breakdown"] = "oops";
    j["lemma"] = nullptr;
    StrongsEntry e = StrongsEntry::fromJson(j);
    EXPECT_EQ(e.usageTotalCount, 12);
    EXPECT_TRUE(e.usageBreakdown.isEmpty());
    EXPECT_EQ(e.lemma, "");
    // The id gets no such leniency: left out or given as a number, it fails the parse. So do a
    // numeric kjv_usage and a count written as a string.
    EXPECT_THROW(StrongsEntry::fromJson(Json{{"lemma", "x"}}), qv::FormatError);
    EXPECT_THROW(StrongsEntry::fromJson(Json{{"id", 26}}), qv::FormatError);
    EXPECT_THROW(StrongsEntry::fromJson(Json{{"id", "G26"}, {"kjv_usage", 3}}), qv::FormatError);
    EXPECT_THROW(StrongsEntry::fromJson(Json{{"id", "G26"}, {"usage_total_count", "3"}}),
                 qv::FormatError);

    // Counts and positions out of range fail the parse as a wrong type does,
    // however they are written; none wraps.
    for (const char* bad : {R"({"id":"G1","usage_total_count":9223372036854775808})",
                            R"({"id":"G1","usage_total_count":18446744073709551615.0})",
                            R"({"id":"G1","usage_total_count":-1})",
                            R"({"id":"G1","usage_breakdown":[{"count":4294967297}]})",
                            R"({"id":"G1","usage_breakdown":[{"count":4294967297.0}]})",
                            R"({"id":"G1","usage_breakdown":[{"count":-1}]})"})
        EXPECT_THROW(StrongsEntry::fromJson(Json::parse(bad)), qv::FormatError) << bad;
    // The upper limit itself still parses; one more, the first case in the list above, is refused.
    EXPECT_EQ(StrongsEntry::fromJson(
                  Json::parse(R"({"id":"G1","usage_total_count":9223372036854775807})"))
                  .usageTotalCount,
              std::numeric_limits<qint64>::max());
    // 4294967297 is 2^32 + 1 and would turn into 1 if cut to 32 bits. A position must also be
    // whole, so 2.5 is refused while 3.0 below passes.
    for (const char* bad :
         {R"({"position":4294967297})", R"({"position":4294967297.0})",
          R"({"position":18446744073709551615})", R"({"position":-1})", R"({"position":2.5})"})
        EXPECT_THROW(VerseWordTag::fromJson(Json::parse(bad)), qv::FormatError) << bad;
    EXPECT_EQ(VerseWordTag::fromJson(Json::parse(R"({"position":3.0})")).position, 3);

    EXPECT_TRUE(StrongsEntry{.id = "G3056"}.isGreek());
    EXPECT_FALSE(StrongsEntry{.id = "H7225"}.isGreek());
    EXPECT_FALSE(StrongsEntry{.id = "g3056"}.isGreek());

    // Unset fields are still written: lemma and definition as empty strings, the breakdown as an
    // empty list, the rest as null. Comparing the dumped text pins the key order too.
    const Json bare = StrongsEntry{.id = "H1"}.toJson();
    EXPECT_EQ(
        bare.dump(),
        R"({"id":"H1","lemma":"","transliteration":null,"pronunciation":null,)"
        R"("parts_of_speech":null,"definition":"","extended_definition":null,)"
        R"("extended_definition_html":null,"strongs_definition_html":null,"kjv_usage":null,)"
        R"("derivation":null,"cross_ref":null,"usage_total_count":null,"usage_breakdown":[]})");
    Json full = Json::parse(R"({"id":"G26","lemma":"agape","transliteration":"agapē",
        "pronunciation":"ag-ah'-pay","parts_of_speech":"noun","definition":"love",
        "extended_definition":"e","extended_definition_html":"<b>e</b>","strongs_definition_html":"<i>s</i>",
        "kjv_usage":"love","derivation":"from G25","cross_ref":"G25","usage_total_count":116,
        "usage_breakdown":[{"phrase":"love","count":86.9,"refs":["John 3:16",4]},"skip"]})");
    StrongsEntry parsed = StrongsEntry::fromJson(full);
    // The bare string "skip" is no breakdown object and is dropped without failing the parse.
    ASSERT_EQ(parsed.usageBreakdown.size(), 1);
    // A breakdown count loses its fraction, 86.9 giving 86, unlike a position, where a fraction is
    // an error.
    EXPECT_EQ(parsed.usageBreakdown[0].count, 86);
    EXPECT_EQ(parsed.usageBreakdown[0].refs, QStringList{"John 3:16"});
    // The round trip starts from the parsed entry, not from the source JSON, because parsing has
    // already dropped "skip", the numeric ref 4 and the fraction.
    EXPECT_EQ(StrongsEntry::fromJson(parsed.toJson()).toJson(), parsed.toJson());
    EXPECT_EQ(parsed.toJson()["extended_definition_html"], "<b>e</b>");
}

TEST_F(StrongsTest, ChapterTagsPathAndShape) {
    service.on("GET", "/api/v1/strongs/verses/*", FakeResponse::json(Json::parse(R"({"tags":{
                   "1":[{"position":0,"english_word":"In","strongs_id":"H7225"},"x",{"english_word":"the"}],
                   "2":"not a list",
                   "x":[{"english_word":"no"}]}})")));
    auto tags = qv::test::run(repository().fetchChapterTags("1 Samuel", 3));
    ASSERT_EQ(service.requestCount(), 1);
    EXPECT_EQ(service.requests()[0].target, "/api/v1/strongs/verses/1%20Samuel/3");
    // Verse 1 alone survives: the value under "2" is not a list and the key "x" is not a number.
    // Within verse 1 the stray string goes, leaving two tags of three elements.
    ASSERT_EQ(tags.size(), 1u);
    ASSERT_EQ(tags.at(1).size(), 2);
    EXPECT_EQ(tags.at(1)[0].strongsId, "H7225");
    EXPECT_EQ(tags.at(1)[1].englishWord, "the");
    EXPECT_FALSE(tags.at(1)[1].strongsId);

    service.on("GET", "/api/v1/strongs/verses/*",
               FakeResponse::json(Json{{"tags", Json::array()}}));
    EXPECT_TRUE(qv::test::run(repository().fetchChapterTags("John", 1)).empty());
    service.on("GET", "/api/v1/strongs/verses/*",
               FakeResponse::json(Json{{"tags", {{"1", {{{"position", "0"}}}}}}}));
    // A tag that is an object but has a position of the wrong type fails the whole fetch, whereas
    // elements that are not objects are skipped.
    EXPECT_THROW(qv::test::run(repository().fetchChapterTags("John", 2)), qv::FormatError);
    service.on("GET", "/api/v1/strongs/verses/*", FakeResponse::status(404));
    // A 404 is an error for a chapter, while fetchEntry reads it as no entry.
    EXPECT_THROW(qv::test::run(repository().fetchChapterTags("John", 3)), qv::ApiException);
}

TEST_F(StrongsTest, IdsCannotLeaveTheEntryPath) {
    service.on("GET", "/api/v1/strongs/*", FakeResponse::status(404));
    EXPECT_FALSE(qv::test::run(repository().fetchEntry("../x")));
    EXPECT_FALSE(qv::test::run(repository().fetchEntry("a?b=c#d")));
    // Escaping cannot help here, as dots are legal in a path segment, so the id is turned down
    // before a request is made: three lookups, two requests.
    EXPECT_FALSE(qv::test::run(repository().fetchEntry("..")));
    ASSERT_EQ(service.requestCount(), 2) << "\"..\" names no entry and is not sent";
    EXPECT_EQ(service.requests()[0].target, "/api/v1/strongs/..%2Fx");
    EXPECT_EQ(service.requests()[1].target, "/api/v1/strongs/a%3Fb%3Dc%23d");
}

TEST_F(StrongsTest, WatchersOfOneKeyShareOneRequestForTheRun) {
    // The delay keeps the first request in flight while the other watchers and futures join it.
    service.on("GET", "/api/v1/strongs/G3056", FakeResponse::json(entryJson("G3056")).delay(30));
    int updates = 0;
    auto a = container.listen(strongsEntryProvider("G3056"), [&](const auto&) { ++updates; });
    auto b = container.listen(strongsEntryProvider("G3056"), [&](const auto&) { ++updates; });
    auto first = launch(qv::state::future(container, strongsEntryProvider("G3056")));
    auto second = launch(qv::state::future(container, strongsEntryProvider("G3056")));
    ASSERT_TRUE(first->wait());
    ASSERT_TRUE(second->wait());
    EXPECT_EQ(first->get()->id, "G3056");
    EXPECT_EQ(second->get()->id, "G3056");
    EXPECT_EQ(count("/api/v1/strongs/G3056"), 1);
    EXPECT_EQ(updates, 2) << "each watcher saw the data";
    a.close();
    b.close();
    // Kept for the run: asking again later sends nothing.
    EXPECT_EQ(qv::test::run(qv::state::future(container, strongsEntryProvider("G3056")))->id,
              "G3056");
    EXPECT_EQ(count("/api/v1/strongs/G3056"), 1);
    // Equal keys must yield the very same provider object, because that identity is what lets
    // separate callers share one result.
    EXPECT_EQ(&strongsEntryProvider("G3056"), &strongsEntryProvider(QString("G3056")));
}

TEST_F(StrongsTest, AFailedKeyKeepsItsFailure) {
    service.on("GET", "/api/v1/strongs/verses/*", FakeResponse::status(401));
    const auto& tags = chapterTagsProvider({"John", 3});
    EXPECT_THROW(qv::test::run(qv::state::future(container, tags)), qv::ApiException);
    // The second read rethrows the stored failure; the request count of 1 below shows that nothing
    // was sent again.
    EXPECT_THROW(qv::test::run(qv::state::future(container, tags)), qv::ApiException);
    EXPECT_EQ(service.requestCount(), 1);
    EXPECT_TRUE(container.read(tags).hasError());
}

} // namespace
