/*
 * Drives the passage lookups against a fake HTTP service and checks what is sent, how replies
 * become hits and how failures surface. A fixture test scripts the reply for a path first, then
 * runs the lookup coroutine to its end and looks at the hits or at the requests the service
 * recorded. The fake clock lets a timeout happen without real waiting. The last test needs no
 * service: it feeds JSON straight to the parser to pin how numbers are read.
 */
#include "base/errors.h"
#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"
#include "features/verses/data/passage_repository.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"

#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::test::FakeResponse;
using qv::test::FakeService;
using namespace qv::verses;

class PassageRepositoryTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the service is up when its base URL is read and
    // the client exists when the repository takes it.
    PassageRepositoryTest()
        : client(std::make_shared<qv::ApiClient>(service.baseUrl())), repository(client) {
        client->setToken(QStringLiteral("tok"));
    }

    // Runs a lookup to its end and hands back its result. get() rethrows what the task threw,
    // which is why tests can wrap await in try blocks. The wait uses EXPECT because ASSERT cannot
    // return from a function that has a result.
    template <typename T> T await(QCoro::Task<T> task) {
        auto probe = qv::test::launch(std::move(task));
        EXPECT_TRUE(probe->wait());
        return probe->get();
    }

    // Declared first, so the fake clock is in place before the service and client are built and
    // outlives both.
    qv::test::FakeTimeSource time;
    FakeService service;
    std::shared_ptr<qv::ApiClient> client;
    PassageRepository repository;
};

TEST_F(PassageRepositoryTest, BothLookupsPostTheQueryAsJsonWithTheToken) {
    service.on("POST", "/api/v1/passage/lookup", FakeResponse::json({{"matches", Json::array()}}));
    service.on("POST", "/api/v1/passage/lookup-fts",
               FakeResponse::json({{"matches", Json::array()}}));
    // Characters that would change a URL stay plain text inside the body.
    const QString query = QStringLiteral("love & grace? \"100%\" #1 é/ü");
    await(repository.lookup(query));
    await(repository.lookupFts(query));

    const auto model = service.requests("POST", "/api/v1/passage/lookup");
    const auto fts = service.requests("POST", "/api/v1/passage/lookup-fts");
    ASSERT_EQ(model.size(), 1);
    ASSERT_EQ(fts.size(), 1);
    // One check for both paths: the two lookups must send the same body and header and differ in
    // path alone.
    for (const auto& request : {model[0], fts[0]}) {
        // An empty query string shows that no part of the text leaked into the URL.
        EXPECT_EQ(request.query(), "");
        EXPECT_EQ(request.json(), (Json{{"q", "love & grace? \"100%\" #1 é/ü"}}));
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok"));
    }
}

TEST_F(PassageRepositoryTest, ReadsHitsAndSkipsWhatIsNoObject) {
    // The verses list mixes kinds on purpose: text is kept, 17 becomes "17", and an object becomes
    // its compact JSON.
    Json hit = {{"book", "John"},    {"chapter", 3},
                {"verse_start", 16}, {"verse_end", 18},
                {"version", "KJV"},  {"text", "For God so loved the world"},
                {"score", 97.9},     {"verses", Json::array({"16", 17, Json{{"n", 18}}})}};
    Json reply = Json::object();
    // Of the four elements the text and the 42 are dropped, while the empty object still counts as
    // a hit, which gives two.
    reply["matches"] = Json::array({hit, "not a hit", 42, Json::object()});
    service.on("POST", "/api/v1/passage/lookup-fts", FakeResponse::json(reply));

    const PassageMatches hits = await(repository.lookupFts("for god so loved"));
    ASSERT_EQ(hits.size(), 2);
    const PassageMatch& h = hits[0];
    EXPECT_EQ(h.book, "John");
    EXPECT_EQ(h.chapter, 3);
    EXPECT_EQ(h.verseStart, 16);
    EXPECT_EQ(h.verseEnd, 18);
    EXPECT_EQ(h.version, QStringLiteral("KJV"));
    EXPECT_EQ(h.text, "For God so loved the world");
    // 97.9 is cut to 97, not rounded to 98.
    EXPECT_EQ(h.score, 97);
    EXPECT_EQ(h.verses, (QStringList{"16", "17", R"({"n":18})"}));
    EXPECT_EQ(h.displayRef(), "John 3:16-18");

    // Every key is optional.
    const PassageMatch& bare = hits[1];
    EXPECT_EQ(bare.book, "");
    EXPECT_EQ(bare.chapter, 1);
    EXPECT_EQ(bare.verseStart, 1);
    EXPECT_EQ(bare.verseEnd, 1);
    EXPECT_EQ(bare.version, std::nullopt);
    EXPECT_EQ(bare.text, "");
    EXPECT_EQ(bare.score, 0);
    EXPECT_TRUE(bare.verses.isEmpty());
}

TEST_F(PassageRepositoryTest, RepliesWithoutAListOfMatchesGiveNoHits) {
    // In turn: no key, text instead of a list, null, and a proper list under a key that is not
    // read.
    const Json replies[] = {Json::object(), Json{{"matches", "none"}}, Json{{"matches", nullptr}},
                            Json{{"data", Json::array({Json{{"book", "John"}}})}}};
    for (const Json& reply : replies) {
        service.on("POST", "/api/v1/passage/lookup", FakeResponse::json(reply));
        EXPECT_TRUE(await(repository.lookup("grace")).isEmpty()) << reply.dump();
    }
}

TEST_F(PassageRepositoryTest, ServiceAndTransportFailuresReachTheCaller) {
    // The service's own message must survive in the exception, next to the status.
    service.on("POST", "/api/v1/passage/lookup",
               FakeResponse::json(422, {{"message", "query too short"}}));
    try {
        await(repository.lookup("a"));
        ADD_FAILURE() << "no failure";
    } catch (const qv::ApiException& e) {
        EXPECT_EQ(e.statusCode(), 422);
        EXPECT_EQ(e.message(), "query too short");
    }

    // This reply is held and not released, so the fake clock alone can end the request.
    service.on("POST", "/api/v1/passage/lookup-fts", FakeResponse::json({}).hang());
    auto probe = qv::test::launch(repository.lookupFts("grace"));
    // The count covers the whole test: the refused lookup was the first request, this one is the
    // second. It must have arrived before the clock moves, so that the timeout hits a request
    // under way.
    ASSERT_TRUE(service.waitForRequests(2));
    time.advance(15'000);
    ASSERT_TRUE(probe->wait());
    EXPECT_THROW(probe->get(), qv::TimeoutError);
}

// An answer nested 200,000 deep once overflowed the stack when printed: it is
// refused as an unreadable reply, and the next search works.
TEST_F(PassageRepositoryTest, AnAnswerNestedTooDeepIsRefusedAndSearchGoesOn) {
    // Well-formed JSON of 400,012 bytes, so depth is the one reason to refuse it.
    const QByteArray deep = "{\"matches\":" + QByteArray("[").repeated(200'000) +
                            QByteArray("]").repeated(200'000) + "}";
    service.on("POST", "/api/v1/passage/lookup", FakeResponse::raw(200, deep, "application/json"));
    try {
        await(repository.lookup("grace"));
        ADD_FAILURE() << "no failure";
    } catch (const qv::ApiException& e) {
        // The HTTP exchange itself succeeded, so the exception carries status 200 although the
        // body was refused.
        EXPECT_EQ(e.statusCode(), 200);
        EXPECT_EQ(e.message(), "Invalid JSON response");
    }

    // Scripting the same path again replaces the deep reply; the client and repository stay the
    // same, which shows the refusal left them usable.
    service.on("POST", "/api/v1/passage/lookup",
               FakeResponse::json({{"matches", Json::array({Json{{"book", "Ruth"}}})}}));
    const PassageMatches hits = await(repository.lookup("grace"));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].book, "Ruth");
}

// Missing or unusable numbers fall back to 1. verseEnd is checked beside the reference because
// displayRef hides an end that is not after the start: with start 4 and end 2 it prints "Jude 1:4"
// while verseEnd stays 2.
TEST(PassageMatchTest, NumbersAreTruncatedAndOutOfRangeCountsAsMissing) {
    struct Case {
        const char* name;
        Json wire;
        const char* displayRef;
        int verseEnd;
    };
    // Limits are those of int: 99999999999 is above 2147483647 and becomes 1. -1 would fit an int
    // but counts as missing as well. Fractions lose their tail, so 3.99 reads as 3.
    const Case cases[] = {
        {"no verse_end shows one verse",
         {{"book", "John"}, {"chapter", 3}, {"verse_start", 5}},
         "John 3:5",
         1},
        {"fractions truncate",
         {{"book", "Ps"}, {"chapter", 23.9}, {"verse_start", 1.2}, {"verse_end", 3.99}},
         "Ps 23:1-3",
         3},
        {"end before start shows one verse",
         {{"book", "Jude"}, {"verse_start", 4}, {"verse_end", 2}},
         "Jude 1:4",
         2},
        {"a number too big for an int is missing",
         {{"book", "John"}, {"chapter", 1e30}, {"verse_start", 99999999999LL}},
         "John 1:1",
         1},
        {"text is no number", {{"book", "John"}, {"chapter", "3"}}, "John 1:1", 1},
        {"2^64 - 1 and -1 are missing",
         {{"book", "John"}, {"chapter", 18446744073709551615ULL}, {"verse_start", -1}},
         "John 1:1",
         1},
        {"2^63 and beyond an int as reals are missing",
         {{"book", "John"},
          {"chapter", 9223372036854775808.0},
          {"verse_start", 4294967297.0},
          {"verse_end", 4294967297}},
         "John 1:1",
         1},
    };
    for (const Case& c : cases) {
        const PassageMatch m = PassageMatch::fromJson(c.wire);
        EXPECT_EQ(m.displayRef(), c.displayRef) << c.name;
        EXPECT_EQ(m.verseEnd, c.verseEnd) << c.name;
    }
}

} // namespace
