/*
 * Drives the logger against a fake HTTP server and a fake clock, and checks what it queues, how it
 * cuts the queue into uploads and what starts an upload. Events enter through a direct log call or
 * through the failure hook of the API client. They leave in batches of at most 100, started by a
 * flush, the minute timer, some lifecycle states or disposal. The clock moves only when a test
 * advances it, so timestamps and durations can be compared exactly.
 */
#include "base/errors.h"
#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"
#include "core/services/telemetry/client_event_logger.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"

#include <gtest/gtest.h>

namespace {

using qv::ApiClient;
using qv::AppLifecycleState;
using qv::ClientEventLogger;
using qv::Json;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::launch;

// Comparing the text pins the order of the keys and the absence of unset ones, along with the
// values.
std::string dump(const Json& value) {
    return qv::dumpJson(value).toStdString();
}

class ClientEventLoggerTest : public ::testing::Test {
protected:
    // The reference may bind to *client because client is declared, and so initialised, before
    // api.
    ClientEventLoggerTest() : client(std::make_shared<ApiClient>(service.baseUrl())), api(*client) {
        logger = std::make_unique<ClientEventLogger>(client);
        // What the logger's provider installs.
        api.setOnFailure([this](const qv::ApiFailure& f) { logger->logApiFailure(f); });
        service.on("POST", "/api/v1/client-events", FakeResponse::json({{"stored", true}}));
    }
    ~ClientEventLoggerTest() override {
        // The hook goes first, since it captures this fixture and dereferences logger, which the
        // next line empties.
        api.setOnFailure({});
        // Destroying the logger disposes it, which can start uploads of what is still queued, so
        // this has to come before the service shuts down.
        logger.reset();
        // Uploads still running hold timers of this test's clock: end them
        // while the clock exists.
        service.shutdown();
        EXPECT_TRUE(qv::test::waitUntil([this] { return time.activeTimers() == 0; }));
    }

    // The range is half open: logNumbered(250, 252) logs 250 and 251. Duration, session and status
    // are left out, so these events carry only a timestamp, category, name and metadata.
    void logNumbered(int from, int to) {
        for (int i = from; i < to; ++i)
            logger->log("network_signal", Json{{"i", i}}, "ndi_capture_slow");
    }
    // The "i" of every event of one upload, in order.
    static std::vector<int> numbersOf(const qv::test::RecordedRequest& upload) {
        std::vector<int> out;
        const Json body = upload.json();
        for (const auto& e : body["events"])
            out.push_back(e["metadata"]["i"].get<int>());
        return out;
    }
    static std::vector<int> range(int from, int to) {
        std::vector<int> out;
        for (int i = from; i < to; ++i)
            out.push_back(i);
        return out;
    }
    QList<qv::test::RecordedRequest> uploads() const {
        return service.requests("POST", "/api/v1/client-events");
    }

    // Declared first, so the clock is built before the members below and destroyed after them.
    qv::test::FakeTimeSource time; // 2023-11-14T22:13:20.000Z
    FakeService service;
    std::shared_ptr<ApiClient> client;
    ApiClient& api;
    std::unique_ptr<ClientEventLogger> logger;
};

TEST_F(ClientEventLoggerTest, ServerErrorOfACallIsQueuedOnceAndClientErrorsNot) {
    // The body is not JSON on purpose: the exception's message then speaks of the parse failure,
    // but the status stays 502 and the event is named after it.
    service.on("GET", "/api/v1/x", FakeResponse::raw(502, "<html>bad gateway</html>", "text/html"));
    service.on("GET", "/api/v1/y", FakeResponse::json(404, {{"message", "nope"}}));

    auto bad = launch(api.get("/api/v1/x?q=1"));
    ASSERT_TRUE(bad->wait());
    try {
        bad->get();
        FAIL() << "no exception";
    } catch (const qv::ApiException& e) {
        EXPECT_EQ(e.statusCode(), 502);
        EXPECT_EQ(e.message(), "Invalid JSON response");
    }
    ASSERT_EQ(logger->queued().size(), 1u);
    // The duration is 0 because the clock was not advanced during the call. The endpoint keeps its
    // query string.
    EXPECT_EQ(dump(logger->queued().front()),
              R"({"client_created_at":"2023-11-14T22:13:20.000Z","category":"client_error",)"
              R"("name":"http_5xx","duration_ms":0,"status":"error",)"
              R"("metadata":{"endpoint":"/api/v1/x?q=1","method":"GET","http_status":502}})");

    auto notFound = launch(api.get("/api/v1/y"));
    ASSERT_TRUE(notFound->wait());
    try {
        notFound->get();
        FAIL() << "no exception";
    } catch (const qv::ApiException& e) {
        EXPECT_EQ(e.message(), "nope");
    }
    // Still the one event from the 502: the 404 threw as well but added nothing.
    EXPECT_EQ(logger->queued().size(), 1u);
}

TEST_F(ClientEventLoggerTest, TimeoutIsQueuedWithItsLimit) {
    // The server never answers, so only the clock can end this call.
    service.on("PUT", "/api/v1/user/display-settings", FakeResponse::json({}).hang());
    auto put = launch(api.put("/api/v1/user/display-settings", Json{{"theme", "dark"}}));
    // The request has to be under way before the clock moves, otherwise the 15 seconds could pass
    // before its timeout is running.
    ASSERT_TRUE(service.waitForRequests(1));
    time.advance(15'000);
    ASSERT_TRUE(put->wait());
    EXPECT_THROW(put->get(), qv::TimeoutError);
    ASSERT_EQ(logger->queued().size(), 1u);
    // The timestamp is that of the failure, not of the start of the call: 22:13:20 plus 15 seconds
    // gives 22:13:35, and the same 15000 ms appears as the duration and as the limit.
    EXPECT_EQ(
        dump(logger->queued().front()),
        R"({"client_created_at":"2023-11-14T22:13:35.000Z","category":"client_error",)"
        R"("name":"http_timeout","duration_ms":15000,"status":"timeout",)"
        R"("metadata":{"endpoint":"/api/v1/user/display-settings","method":"PUT","timeout_ms":15000}})");
}

TEST_F(ClientEventLoggerTest, EventKeysAndOptionalFields) {
    // The arguments after the metadata are name, duration, session id and status. In the output
    // their keys have a fixed order, with the metadata last.
    logger->log("client_error",
                Json{{"service", "deepgram"}, {"reason", "1006"}, {"error_message", "x"}},
                "ws_disconnect_abnormal", 12, QStringLiteral("sess-1"), QStringLiteral("error"));
    // An empty optional leaves its key out altogether instead of writing null.
    logger->log("client_error", Json{{"source", "zone"}, {"error", "e"}, {"stack", "s"}},
                "uncaught_exception", std::nullopt, std::nullopt, QStringLiteral("error"));
    // Empty metadata is still written, as {}, unlike the optional fields.
    logger->log("network_signal", Json::object(), "ndi_capture_baseline", 40);
    ASSERT_EQ(logger->queued().size(), 3u);
    EXPECT_EQ(
        dump(logger->queued()[0]),
        R"({"client_created_at":"2023-11-14T22:13:20.000Z","category":"client_error",)"
        R"("name":"ws_disconnect_abnormal","session_id":"sess-1","duration_ms":12,)"
        R"("status":"error","metadata":{"service":"deepgram","reason":"1006","error_message":"x"}})");
    EXPECT_EQ(dump(logger->queued()[1]),
              R"({"client_created_at":"2023-11-14T22:13:20.000Z","category":"client_error",)"
              R"("name":"uncaught_exception","status":"error",)"
              R"("metadata":{"source":"zone","error":"e","stack":"s"}})");
    EXPECT_EQ(dump(logger->queued()[2]),
              R"({"client_created_at":"2023-11-14T22:13:20.000Z","category":"network_signal",)"
              R"("name":"ndi_capture_baseline","duration_ms":40,"metadata":{}})");
}

TEST_F(ClientEventLoggerTest, TelemetryPathIsNeverQueued) {
    // The metadata decides here, since category and name are the same in both calls. Without this
    // rule a failed upload would queue an event about itself, and uploading that could fail again.
    logger->log("client_error", Json{{"endpoint", "/api/v1/client-events"}, {"method", "POST"}},
                "http_5xx");
    EXPECT_TRUE(logger->queued().empty());
    logger->log("client_error", Json{{"endpoint", "/api/v1/user"}, {"method", "GET"}}, "http_5xx");
    EXPECT_EQ(logger->queued().size(), 1u);
}

TEST_F(ClientEventLoggerTest, QueueKeepsTheNewest500) {
    // Numbers 0 to 500 are 501 events, one over the limit, so the oldest, 0, is dropped and 1 to
    // 500 remain.
    logNumbered(0, 501);
    ASSERT_EQ(logger->queued().size(), 500u);
    EXPECT_EQ(logger->queued().front()["metadata"]["i"], 1);
    EXPECT_EQ(logger->queued().back()["metadata"]["i"], 500);
}

TEST_F(ClientEventLoggerTest, FlushSendsOrderedBatchesOneAfterAnother) {
    // The first batch is held to show that the second waits for it; the
    // second fails and the third still goes.
    service.onSequence("POST", "/api/v1/client-events",
                       {FakeResponse::json({}).hang(), FakeResponse::json(500, {{"message", "x"}}),
                        FakeResponse::json({})});
    // 250 events make three batches: 0 to 99, 100 to 199 and 200 to 249.
    logNumbered(0, 250);
    auto flush = launch(logger->flush());
    // The flush takes the whole queue at once, before the server has answered, which keeps later
    // events out of its batches.
    EXPECT_TRUE(logger->queued().empty());
    ASSERT_TRUE(service.waitForRequests(1));
    // The condition is never true, so this waits its full time and gives a second request the
    // chance to show up wrongly.
    qv::test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(service.requestCount(), 1);

    logNumbered(250, 252); // logged during the upload: waits for the next flush
    service.releaseHeld();
    ASSERT_TRUE(flush->wait());
    // The batch answered with 500 does not surface as an exception from the flush.
    EXPECT_NO_THROW(flush->get());

    const auto sent = uploads();
    // Three uploads for three batches: the failed one is not sent again.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(numbersOf(sent[0]), range(0, 100));
    EXPECT_EQ(numbersOf(sent[1]), range(100, 200));
    EXPECT_EQ(numbersOf(sent[2]), range(200, 250));
    EXPECT_TRUE(sent[0].body.startsWith(
        R"({"events":[{"client_created_at":"2023-11-14T22:13:20.000Z","category":"network_signal","name":"ndi_capture_slow","metadata":{"i":0}},)"));
    // The failed upload produced no event; only the two logged meanwhile wait.
    ASSERT_EQ(logger->queued().size(), 2u);
    EXPECT_EQ(logger->queued().front()["metadata"]["i"], 250);
}

// An upload has its own limit of 5 seconds, shorter than the 15 seconds the display settings call
// gets above.
TEST_F(ClientEventLoggerTest, SilentBatchIsGivenUpAfterFiveSeconds) {
    service.onSequence("POST", "/api/v1/client-events",
                       {FakeResponse::json({}).hang(), FakeResponse::json({})});
    logNumbered(0, 150);
    auto flush = launch(logger->flush());
    ASSERT_TRUE(service.waitForRequests(1));
    // One millisecond short of the limit, the second batch still waits behind the first.
    time.advance(4'999);
    EXPECT_EQ(service.requestCount(), 1);
    // Reaches exactly 5000 ms: the first batch is abandoned and the second goes out.
    time.advance(1);
    ASSERT_TRUE(service.waitForRequests(2));
    ASSERT_TRUE(flush->wait());
    EXPECT_EQ(numbersOf(uploads()[1]), range(100, 150));
    // The abandoned events 0 to 99 are not put back into the queue.
    EXPECT_TRUE(logger->queued().empty());
}

TEST_F(ClientEventLoggerTest, TimerFlushesEveryMinute) {
    logNumbered(0, 3);
    // The minute counts from the logger's construction in the fixture, as the clock has not moved
    // since. 59,999 ms must send nothing and the next millisecond completes it.
    time.advance(59'999);
    EXPECT_EQ(service.requestCount(), 0);
    time.advance(1);
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_EQ(numbersOf(uploads()[0]), range(0, 3));
    // Nothing queued: the next tick sends nothing.
    time.advance(60'000);
    qv::test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(service.requestCount(), 1);
}

TEST_F(ClientEventLoggerTest, LifecycleTriggers) {
    struct Case {
        AppLifecycleState state;
        bool flushes;
    };
    // The states that do not flush come first, so their events pile up: resumed and inactive leave
    // two, and hidden sends these with its own as one upload of three. Paused and detached then
    // send one each, so expected ends at 3.
    const Case cases[] = {{AppLifecycleState::resumed, false},
                          {AppLifecycleState::inactive, false},
                          {AppLifecycleState::hidden, true},
                          {AppLifecycleState::paused, true},
                          {AppLifecycleState::detached, true}};
    int expected = 0;
    for (const Case& c : cases) {
        // Each state gets a new event, because a flush with an empty queue would send nothing and
        // could not be counted.
        logNumbered(0, 1);
        logger->didChangeAppLifecycleState(c.state);
        if (c.flushes) {
            ++expected;
            EXPECT_TRUE(logger->queued().empty()) << int(c.state);
            ASSERT_TRUE(service.waitForRequests(expected));
        } else {
            EXPECT_FALSE(logger->queued().empty()) << int(c.state);
        }
    }
    qv::test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(service.requestCount(), expected);
    // The first upload took the events queued by resumed and inactive too.
    EXPECT_EQ(numbersOf(uploads()[0]).size(), 3u);
}

TEST_F(ClientEventLoggerTest, DisposeSendsWhatIsQueuedOnceAndThenNothing) {
    logNumbered(0, 120);
    // Disposal sends everything, not just one batch: 120 events become uploads of 100 and 20.
    logger->dispose();
    EXPECT_TRUE(logger->isDisposed());
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_EQ(numbersOf(uploads()[0]), range(0, 100));
    EXPECT_EQ(numbersOf(uploads()[1]), range(100, 120));

    // Events logged after disposal are dropped rather than queued.
    logNumbered(0, 5);
    EXPECT_TRUE(logger->queued().empty());
    // From here each trigger is tried once more: a lifecycle state, an explicit flush, two periods
    // of the minute timer and a second dispose. The request count has to stay at 2.
    logger->didChangeAppLifecycleState(AppLifecycleState::hidden);
    qv::test::run(logger->flush());
    time.advance(120'000);
    logger->dispose();
    qv::test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(service.requestCount(), 2);
}

TEST_F(ClientEventLoggerTest, UploadStartedByDisposeOutlivesTheLogger) {
    // The delayed answer keeps the first upload running while the logger is destroyed. The second
    // batch waits for that answer, so its arrival shows that the upload loop does not depend on
    // the logger being alive.
    service.on("POST", "/api/v1/client-events", FakeResponse::json({}).delay(30));
    logNumbered(0, 150);
    logger.reset(); // disposes, then the logger is gone while the upload runs
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_EQ(numbersOf(uploads()[1]), range(100, 150));
}

} // namespace
