/*
 * Exercises the buffer that collects detection timings for one session and uploads them in batches
 * to that session's path. The buffer and its API client are real, while the service, the clock and
 * the random source are controlled by the test, so timers move only with time.advance(). Most
 * cases hold an upload's answer at the service, change the buffer meanwhile by recording, stopping
 * or starting, then release the answer and look at what is queued or was sent. Entries are
 * followed by their request time, which serves as their number.
 */
#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "features/transcription/detect_metrics_buffer.h"
#include "scripted_random.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"

#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::launch;
using qv::test::RecordedRequest;
using qv::test::waitUntil;
using namespace qv::transcription;

QString metricsPath(const char* session) {
    return QStringLiteral("/api/v1/sessions/%1/detect-metrics-batch").arg(session);
}

class DetectMetricsBufferTest : public ::testing::Test {
protected:
    DetectMetricsBufferTest() { answerUploads(200); }
    // The buffer goes first, so that nothing starts a new upload while the service shuts down. The
    // final wait fails a test that leaves a timer behind.
    ~DetectMetricsBufferTest() override {
        buffer.reset();
        service.shutdown();
        EXPECT_TRUE(waitUntil([this] { return time.activeTimers() == 0; }));
    }

    // Entry i is told apart by its request time.
    void recordEntries(int from, int to) {
        // Takes numbers from `from` up to but not including `to`. Entry 7 was requested at 7,
        // answered at 47 and its transcript seen at 2.
        for (int i = from; i < to; ++i)
            buffer->record(i, i + 40, Json::array(), QStringLiteral("window %1").arg(i), i - 5);
    }
    std::vector<int> queuedNumbers() const {
        std::vector<int> out;
        for (const auto& e : buffer->queued())
            out.push_back(e["detect_requested_at_ms"].get<int>());
        return out;
    }
    static std::vector<int> numbersOf(const RecordedRequest& upload) {
        std::vector<int> out;
        // Kept in a variable because at() returns a reference into it, which the loop walks.
        const Json body = upload.json();
        for (const auto& e : body.at("metrics"))
            out.push_back(e["detect_requested_at_ms"].get<int>());
        return out;
    }
    // Half open like recordEntries(), so range(0, 2) is exactly what recordEntries(0, 2) adds.
    static std::vector<int> range(int from, int to) {
        std::vector<int> out;
        for (int i = from; i < to; ++i)
            out.push_back(i);
        return out;
    }
    QList<RecordedRequest> uploads(const char* session) const {
        return service.requests("POST", metricsPath(session));
    }
    void answerUploads(int status) {
        service.on("POST", "/api/v1/sessions/*", FakeResponse::json(status, Json::object()));
    }
    // The request reaches the service but gets its status only when the test calls releaseHeld();
    // until then the flush stays under way.
    void holdNextUpload(int status) {
        service.on("POST", "/api/v1/sessions/*", FakeResponse::json(status, Json::object()).hang());
    }
    void waitRequests(int n) { ASSERT_TRUE(service.waitForRequests(n)); }
    // A request seen by the service is not yet a finished flush: the buffer still has to take in
    // the answer.
    void waitIdle() {
        ASSERT_TRUE(waitUntil([&] { return !buffer->isFlushing(); }));
    }

    // Declared before the client and the buffer, so the fake clock exists when they are built and
    // outlasts them.
    qv::test::FakeTimeSource time;
    FakeService service;
    std::shared_ptr<qv::ApiClient> api = std::make_shared<qv::ApiClient>(service.baseUrl());
    // A scripted source keeps the due times the tests expect, such as 34'999 ms, the same on each
    // run.
    std::shared_ptr<qv::test::ScriptedRandom> random =
        std::make_shared<qv::test::ScriptedRandom>(std::deque<int>{9999});
    std::shared_ptr<DetectMetricsBuffer> buffer = DetectMetricsBuffer::create(api, random);
};

TEST_F(DetectMetricsBufferTest, EntriesBeforeStartAreIgnored) {
    recordEntries(0, 3);
    EXPECT_TRUE(buffer->queued().empty());
}

TEST_F(DetectMetricsBufferTest, AnEntryCarriesItsKeysInOrderAndAFailedRequestHasNoMatches) {
    buffer->start("sess-1");
    const Json matches = Json::array({{{"book", "John"},
                                       {"chapter", 3},
                                       {"verse_start", 16},
                                       {"confidence", 0.95},
                                       {"extra", "kept"}}});
    buffer->record(1'700'000'000'500, 1'700'000'001'250, matches,
                   "for god so <latest>loved the world</latest>", 1'700'000'000'400);
    // A failed request has null instead of a list, and must still be uploaded with an empty list.
    buffer->record(1'700'000'002'000, 1'700'000'012'000, Json(nullptr), "timed out",
                   1'700'000'002'000);
    qv::test::run(buffer->flushNow());
    ASSERT_EQ(uploads("sess-1").size(), 1);
    // Compares the written text rather than the parsed value, so the order of the keys counts too.
    // It is not the order of record()'s arguments: the text window comes first and the transcript
    // time before the request time. A key the buffer does not know, "extra", passes through.
    EXPECT_EQ(
        qv::dumpJson(uploads("sess-1")[0].json()),
        QByteArray(
            R"({"metrics":[{"text_window":"for god so <latest>loved the world</latest>",)"
            R"("matches":[{"book":"John","chapter":3,"verse_start":16,"confidence":0.95,"extra":"kept"}],)"
            R"("transcript_seen_at_ms":1700000000400,"detect_requested_at_ms":1700000000500,)"
            R"("detect_responded_at_ms":1700000001250},)"
            R"({"text_window":"timed out","matches":[],"transcript_seen_at_ms":1700000002000,)"
            R"("detect_requested_at_ms":1700000002000,"detect_responded_at_ms":1700000012000}]})"));
}

TEST_F(DetectMetricsBufferTest, TheEntry1001DropsTheFirst) {
    buffer->start("sess-1");
    // Numbers 0 to 1000 are 1001 entries, one over the limit of 1000, so entry 0 goes and 1
    // becomes the oldest.
    recordEntries(0, 1001);
    ASSERT_EQ(buffer->queued().size(), 1000u);
    EXPECT_EQ(queuedNumbers().front(), 1);
    EXPECT_EQ(queuedNumbers().back(), 1000);
}

TEST_F(DetectMetricsBufferTest, PutBackKeepsTheOldestFailedEntriesThatFitBesideNewOnes) {
    buffer->start("sess-1");
    recordEntries(0, 300);
    holdNextUpload(500);
    auto flushing = launch(buffer->flushNow());
    // Once the request has arrived, the batch of 300 has left the queue, and what is recorded next
    // counts as new.
    waitRequests(1);
    recordEntries(300, 1100);
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(flushing->wait());

    // The 800 new entries leave room for 200 of the 300 that failed. Entries 0 to 199 return in
    // front of the new ones, and 200 to 299 are lost.
    std::vector<int> expected = range(0, 200);
    const std::vector<int> newer = range(300, 1100);
    expected.insert(expected.end(), newer.begin(), newer.end());
    EXPECT_EQ(queuedNumbers(), expected);
}

TEST_F(DetectMetricsBufferTest, AFullQueuePutsNothingBack) {
    buffer->start("sess-1");
    recordEntries(0, 10);
    holdNextUpload(500);
    auto flushing = launch(buffer->flushNow());
    waitRequests(1);
    // 1000 new entries fill the queue on their own, so the ten that failed have no room.
    recordEntries(10, 1010);
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(flushing->wait());
    EXPECT_EQ(queuedNumbers(), range(10, 1010));
}

TEST_F(DetectMetricsBufferTest, AnUploadGivesUpAfter15Seconds) {
    buffer->start("sess-1");
    recordEntries(0, 2);
    holdNextUpload(200);
    auto flushing = launch(buffer->flushNow());
    waitRequests(1);
    time.advance(14'999);
    // Lets a timeout that came too early show itself; without this the check below could pass
    // merely because no event had run. One more millisecond reaches the 15 seconds, and the
    // unanswered batch returns to the queue.
    QCoreApplication::processEvents();
    EXPECT_FALSE(flushing->done);
    time.advance(1);
    ASSERT_TRUE(flushing->wait());
    EXPECT_EQ(queuedNumbers(), range(0, 2));
}

TEST_F(DetectMetricsBufferTest, StartSchedulesUploadsAndTheSameIdKeepsThemAsTheyAre) {
    buffer->start("sess-1");
    EXPECT_EQ(time.nextDueInMs(), 34'999);
    time.advance(10'000);
    recordEntries(0, 2);
    buffer->start("sess-1");
    // 34'999 less the 10'000 already gone. A restarted timer would show 34'999 again.
    EXPECT_EQ(time.nextDueInMs(), 24'999) << "the running timer is kept";
    EXPECT_EQ(buffer->queued().size(), 2u);
    time.advance(24'999);
    waitRequests(1);
    waitIdle();
    EXPECT_EQ(numbersOf(uploads("sess-1")[0]), range(0, 2));
    // Waited for, as the next timer may be set a little after the flush ends.
    ASSERT_TRUE(waitUntil([&] { return time.nextDueInMs() == 34'999; }));
}

TEST_F(DetectMetricsBufferTest, StopUploadsTheRestAndUnbinds) {
    buffer->start("sess-1");
    recordEntries(0, 2);
    holdNextUpload(200);
    auto flushing = launch(buffer->flushNow());
    waitRequests(1);
    recordEntries(2, 3);
    // Launched rather than awaited, because stopping has to wait for the upload still held and the
    // test must go on to release it.
    auto stopping = launch(buffer->stop());
    answerUploads(200);
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(stopping->wait());
    stopping->get();
    ASSERT_EQ(uploads("sess-1").size(), 2);
    EXPECT_EQ(numbersOf(uploads("sess-1")[1]), range(2, 3))
        << "the entry recorded during the running upload";
    EXPECT_FALSE(buffer->sessionId());
    EXPECT_FALSE(buffer->timerActive());
    recordEntries(3, 4);
    EXPECT_TRUE(buffer->queued().empty());
}

TEST_F(DetectMetricsBufferTest, EntriesOfAStoppedSessionNeverReachTheNextSessionsPath) {
    buffer->start("sess-1");
    recordEntries(0, 5);
    holdNextUpload(503);
    auto flushing = launch(buffer->flushNow());
    waitRequests(1);
    // Makes what stop() sends itself fail as well, so the entries of sess-1 are still undelivered
    // when the session ends. They must be dropped then, not kept for sess-2.
    answerUploads(503);
    auto stopping = launch(buffer->stop());
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(stopping->wait());
    ASSERT_TRUE(flushing->wait());

    answerUploads(200);
    buffer->start("sess-2");
    recordEntries(100, 101);
    qv::test::run(buffer->flushNow());
    ASSERT_EQ(uploads("sess-2").size(), 1);
    EXPECT_EQ(numbersOf(uploads("sess-2")[0]), range(100, 101));
}

TEST_F(DetectMetricsBufferTest, EntriesOfAReplacedSessionNeverReachTheNextSessionsPath) {
    buffer->start("sess-1");
    recordEntries(0, 5);
    holdNextUpload(503);
    auto flushing = launch(buffer->flushNow());
    waitRequests(1);
    recordEntries(5, 7);
    // Changes session without a stop. Entries 5 and 6 are dropped at once, while 0 to 4 are still
    // in the held upload and fail only after sess-2 is bound.
    buffer->start("sess-2");
    EXPECT_TRUE(buffer->queued().empty()) << "queued entries of sess-1 are not carried over";
    recordEntries(100, 101);
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(flushing->wait());
    EXPECT_EQ(queuedNumbers(), range(100, 101)) << "the failed batch of sess-1 is not put back";

    answerUploads(200);
    qv::test::run(buffer->flushNow());
    EXPECT_EQ(numbersOf(uploads("sess-2")[0]), range(100, 101));
}

} // namespace
