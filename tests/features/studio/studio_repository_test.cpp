/*
 * Runs the studio repository against a fake service and a clock the test moves by hand. Each test
 * registers a reply for a method and path, runs the call, then checks the result, the exception or
 * the requests the service recorded. Timeout tests launch the call in the background instead, wait
 * until its request has arrived, and only then advance the clock. Registering a path again
 * replaces its earlier reply, which lets one test step through several answers.
 */
#include "base/errors.h"
#include "core/services/api/api_exception.h"
#include "features/studio/data/studio_repository.h"
#include "studio_fixture.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace qv::studio {
namespace {

using qv::test::FakeResponse;

class StudioRepositoryTest : public ::testing::Test, public test::StudioServiceFixture {
protected:
    // Looks the repository up through the container on each call, so tests use the same provider
    // wiring as other readers of that container.
    StudioRepository& repository() { return *container.read(studioRepositoryProvider); }
};

TEST_F(StudioRepositoryTest, ListReplies) {
    struct Case {
        const char* name;
        const char* reply;
        int count;
    };
    // A null or absent list counts as empty, and an entry that isn't an object is skipped.
    const Case cases[] = {
        {"null transcripts", R"({"transcripts": null})", 0},
        {"missing transcripts", R"({})", 0},
        {"non-objects skipped", R"({"transcripts": [3, {"id": "a1"}]})", 1},
    };
    for (const Case& c : cases) {
        service.on("GET", StudioRepository::kTranscriptsPath,
                   FakeResponse::json(Json::parse(c.reply)));
        const auto list = qv::test::run(repository().listTranscripts());
        EXPECT_EQ(list.size(), c.count) << c.name;
    }
    // No new reply is registered here, so the last case answers again. That makes four requests in
    // all: three from the loop and this one.
    const auto one = qv::test::run(repository().listTranscripts());
    EXPECT_EQ(one[0].title, "");
    EXPECT_EQ(one[0].durationSeconds, 0);
    EXPECT_EQ(service.requests("GET", StudioRepository::kTranscriptsPath).size(), 4);
}

TEST_F(StudioRepositoryTest, ABrokenRecordOrStatusFailsTheWholeList) {
    // The second entry is an object with a numeric id, so it is a broken record rather than a
    // skippable entry, and the good a1 is lost with it.
    service.on("GET", StudioRepository::kTranscriptsPath,
               FakeResponse::json(Json::parse(R"({"transcripts": [{"id": "a1"}, {"id": 7}]})")));
    EXPECT_THROW(qv::test::run(repository().listTranscripts()), FormatError);
    service.on("GET", StudioRepository::kTranscriptsPath,
               FakeResponse::json(Json::parse(R"({"transcripts": {"id": "a1"}})")));
    EXPECT_THROW(qv::test::run(repository().listTranscripts()), FormatError);
    service.on("GET", StudioRepository::kTranscriptsPath,
               FakeResponse::json(503, Json::parse(R"({"message": "down"})")));
    // EXPECT_THROW would check only the type. Catching by hand lets the test read the text, which
    // joins the HTTP status with the message from the reply body; ADD_FAILURE covers the case
    // where nothing is thrown.
    try {
        qv::test::run(repository().listTranscripts());
        ADD_FAILURE() << "no failure";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.toString(), "ApiException(503): down");
    }
}

TEST_F(StudioRepositoryTest, ListTimesOutAfter15Seconds) {
    service.on("GET", StudioRepository::kTranscriptsPath, FakeResponse::json({}).hang());
    auto probe = qv::test::launch(repository().listTranscripts());
    // The clock must not move before the request is out, or the advance could pass before the
    // timeout starts counting.
    ASSERT_TRUE(service.waitForRequests(1));
    time.advance(14'999);
    // The predicate never holds, so this uses up the whole wait and gives a call that ended too
    // early the chance to show it. The clock stands at 14,999 ms, one short of the limit.
    qv::test::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(probe->done);
    time.advance(1);
    ASSERT_TRUE(probe->wait());
    EXPECT_THROW(probe->get(), TimeoutError);
    // The held reply is let go only after the timeout has been checked, so it can't answer the
    // call first.
    service.releaseHeld();
}

TEST_F(StudioRepositoryTest, GenerateBodyKeysAndTimeout) {
    service.on("POST", StudioRepository::kGenerationsPath,
               FakeResponse::json(Json::parse(
                   R"({"generation": {"id": "g1", "panel": "summary", "status": "running"}})")));
    // An empty params object is left out of the body just like nullopt; only the call with days
    // sends a params key.
    const Json emptyParams = Json::object();
    const auto g = qv::test::run(
        repository().generate(StudioPanel::summary, emptyParams, QStringList{"b7", "a1"}));
    EXPECT_EQ(g.id, "g1");
    Json days = Json::object();
    days["days"] = 3;
    qv::test::run(repository().generate(StudioPanel::devotional, days, QStringList{"x"}));
    qv::test::run(repository().generate(StudioPanel::bibleStudy, std::nullopt, QStringList{}));
    const auto sent = service.requests("POST", StudioRepository::kGenerationsPath);
    ASSERT_EQ(sent.size(), 3);
    // Bodies are compared as exact text, so key order matters, and the session ids must keep the
    // caller's order, b7 before a1. An empty id list is still sent as an empty array.
    EXPECT_EQ(sent[0].body, R"({"session_ids":["b7","a1"],"panel":"summary"})");
    EXPECT_EQ(sent[1].body, R"({"session_ids":["x"],"panel":"devotional","params":{"days":3}})");
    EXPECT_EQ(sent[2].body, R"({"session_ids":[],"panel":"bible_study"})");

    service.on("POST", StudioRepository::kGenerationsPath, FakeResponse::json({}).hang());
    auto probe = qv::test::launch(
        repository().generate(StudioPanel::summary, std::nullopt, QStringList{"a"}));
    // Three requests were recorded above, so the fourth is the hanging one.
    ASSERT_TRUE(service.waitForRequests(4));
    time.advance(59'999);
    qv::test::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(probe->done) << "generating may take up to 60 s";
    time.advance(1);
    ASSERT_TRUE(probe->wait());
    EXPECT_THROW(probe->get(), TimeoutError);
    service.releaseHeld();
}

TEST_F(StudioRepositoryTest, AReplyWithoutAGenerationObjectFails) {
    // The replies fail in turn for having no generation, for having a string in its place, and for
    // an object without a status.
    for (const char* reply : {R"({})", R"({"generation": "g1"})",
                              R"({"generation": {"id": "g1", "panel": "summary"}})"}) {
        service.on("POST", StudioRepository::kGenerationsPath,
                   FakeResponse::json(Json::parse(reply)));
        EXPECT_THROW(qv::test::run(repository().generate(StudioPanel::summary, std::nullopt,
                                                         QStringList{"a"})),
                     FormatError)
            << reply;
    }
}

} // namespace
} // namespace qv::studio
