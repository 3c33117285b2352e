/*
 * Drives the start and end of a transcription session through a real ApiClient against a fake
 * service, on a virtual clock. A test registers the reply for a path, then either runs a start to
 * its finish or launches an end and leaves it running. Retries and time-outs of an end pass only
 * when the test moves the clock, so those tests alternate between waiting for a request and
 * advancing time. The fixture's service, clock and owner object are shared by its helpers, and the
 * bodies, counts and times of the requests are the evidence checked.
 */
#include "base/errors.h"
#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"
#include "features/transcription/session_repository.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::launch;
using qv::test::RecordedRequest;
using namespace qv::transcription;

const char* kStartPath = "/api/v1/sessions";

// The default time has six fraction digits, more than a QDateTime holds; tests of other forms pass
// their own text.
Json startedReply(const char* startedAt = "2026-12-14T09:05:07.123456Z") {
    return Json{{"session", {{"id", "sess-41"}, {"started_at", startedAt}}}};
}

class SessionRepositoryTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed: the service stops first, then the wait makes sure no
    // timer is left on the virtual clock. EXPECT is used because GoogleTest's ASSERT macros cannot
    // stand in a destructor.
    ~SessionRepositoryTest() override {
        service.shutdown();
        EXPECT_TRUE(qv::test::waitUntil([this] { return time.activeTimers() == 0; }));
    }

    StartedSession start(bool takeover) {
        return qv::test::run(repository.start(kSessionDeviceLabel, takeover));
    }
    // The conflict raised by a start that the service refused.
    MultiDeviceConflict refusedStart() {
        try {
            start(false);
        } catch (const MultiDeviceConflict& conflict) {
            return conflict;
        }
        // Reached when the start succeeds. A function that returns a value cannot use ASSERT, so
        // the exception is what fails the test.
        throw std::logic_error("start was not refused");
    }
    // Milliseconds of virtual time since the test began, noted per request.
    FakeResponse noteTime(FakeResponse response) {
        // Kept relative to the start of the test, so expected times read as 0, 500 and 1500.
        requestTimes.push_back(time.nowMs() - startMs);
        return response;
    }
    // Lets the end's wait for its next attempt begin, then passes it.
    void passRetryWait(qint64 ms) {
        // The next timer must be due in exactly this time before the clock moves; advancing
        // earlier would let the wait begin late and shift the later attempts.
        ASSERT_TRUE(qv::test::waitUntil([&] { return time.nextDueInMs() == ms; }));
        // Stops one millisecond short and lets pending events run, so an attempt made too early is
        // noted at 499 instead of 500.
        time.advance(ms - 1);
        QCoreApplication::processEvents();
        time.advance(1);
    }

    // Declared before the service, client and repository, so it is built before them and destroyed
    // after them.
    qv::test::FakeTimeSource time;
    const qint64 startMs = time.nowMs();
    FakeService service;
    std::shared_ptr<qv::ApiClient> api = std::make_shared<qv::ApiClient>(service.baseUrl());
    // What the end's waits belong to (the controller's timers, in the program).
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    // Gets a plain pointer, so the fixture keeps ownership and a test can destroy the owner while
    // an end is waiting.
    SessionRepository repository{api, owner.get()};
    std::vector<qint64> requestTimes;
};

// The label names the platform the program runs on.
#if defined(Q_OS_WIN)
#define QV_DEVICE_LABEL "QuorVantis · windows"
#elif defined(Q_OS_MACOS)
#define QV_DEVICE_LABEL "QuorVantis · macos"
#else
#define QV_DEVICE_LABEL "QuorVantis · linux"
#endif

TEST_F(SessionRepositoryTest, StartSendsOnlyTheDeviceLabelAndReadsTheSession) {
    service.on("POST", kStartPath, FakeResponse::json(201, startedReply()));
    const StartedSession started = start(false);

    const auto sent = service.requests("POST", kStartPath);
    ASSERT_EQ(sent.size(), 1);
    // The label is a macro so that it joins the raw literals around it at compile time. Comparing
    // the exact bytes makes an added field, such as the takeover flag, fail the test.
    EXPECT_EQ(sent[0].body, QByteArray(R"({"device_label":")" QV_DEVICE_LABEL R"("})"));
    EXPECT_EQ(started.id, "sess-41");
    EXPECT_EQ(started.startedAt.toMSecsSinceEpoch(),
              QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7, 123), Qt::UTC).toMSecsSinceEpoch())
        << "six fraction digits and Z are read";
}

TEST_F(SessionRepositoryTest, TakeoverAddsTheForceFlag) {
    // 10:05:07 at +01:00 is 09:05:07 UTC, so ignoring the offset would be an hour out.
    service.on("POST", kStartPath, FakeResponse::json(startedReply("2026-12-14T10:05:07+01:00")));
    const StartedSession started = start(true);
    EXPECT_EQ(service.requests("POST", kStartPath)[0].body,
              QByteArray(R"({"device_label":")" QV_DEVICE_LABEL R"(","force_takeover":true})"));
    EXPECT_EQ(started.startedAt.toUTC(), QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7), Qt::UTC));
}

// Files compiled after this one in its batch must not see the label.
#undef QV_DEVICE_LABEL

// An expected field without a value means that detail could not be read; the refusal is still a
// conflict.
struct ConflictCase {
    const char* name;
    Json body;
    std::optional<QString> label;
    std::optional<qint64> startedAtMs;
};

TEST_F(SessionRepositoryTest, RefusedStartBecomesAConflictReadLeniently) {
    const qint64 at = QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();
    const std::vector<ConflictCase> cases = {
        {"label and time",
         {{"conflicting_session",
           {{"device_label", "QuorVantis · windows"},
            {"started_at", "2026-12-14T08:00:00.000000Z"}}}},
         QStringLiteral("QuorVantis · windows"),
         at},
        {"no conflicting session", {{"message", "busy"}}, std::nullopt, std::nullopt},
        {"numeric time",
         {{"conflicting_session", {{"device_label", "Laptop"}, {"started_at", 17}}}},
         QStringLiteral("Laptop"),
         std::nullopt},
        {"time that is not a time",
         {{"conflicting_session", {{"device_label", "Laptop"}, {"started_at", "yesterday"}}}},
         QStringLiteral("Laptop"),
         std::nullopt},
        {"label that is not a text",
         {{"conflicting_session", {{"device_label", 5}, {"started_at", "2026-12-14T08:00:00Z"}}}},
         std::nullopt,
         at},
        {"conflicting session that is not an object",
         {{"conflicting_session", "x"}},
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the reply of the case before, on the same path.
        service.on("POST", kStartPath, FakeResponse::json(409, c.body));
        const MultiDeviceConflict conflict = refusedStart();
        // Label and time are read independently: a time of 17 still leaves "Laptop", and a label
        // of 5 still leaves the time.
        EXPECT_EQ(conflict.deviceLabel(), c.label);
        ASSERT_EQ(conflict.startedAt().has_value(), c.startedAtMs.has_value());
        if (c.startedAtMs)
            EXPECT_EQ(conflict.startedAt()->toMSecsSinceEpoch(), *c.startedAtMs);
    }
}

TEST_F(SessionRepositoryTest, OtherFailuresOfAStartReachTheCallerUnchanged) {
    // The status alone does not make a conflict; the body here is plain text, so the caller must
    // get the ordinary API error with its 409.
    service.on("POST", kStartPath, FakeResponse::raw(409, "busy", "text/plain"));
    try {
        start(false);
        FAIL() << "no exception";
    } catch (const MultiDeviceConflict&) {
        FAIL() << "a 409 without an object body is no conflict";
    } catch (const qv::ApiException& e) {
        EXPECT_EQ(e.statusCode(), 409);
    }

    service.on("POST", kStartPath, FakeResponse::json(500, {{"message", "down"}}));
    EXPECT_THROW(start(false), qv::ApiException);
}

// Each reply lacks the id or the time, or has one in a form that is not accepted. None may be
// replaced by a default: a numeric id or time fails just as a missing one does.
TEST_F(SessionRepositoryTest, StartReplyWithoutAUsableSessionFails) {
    const std::vector<Json> replies = {
        Json::object(),
        {{"session", {{"started_at", "2026-12-14T09:05:07Z"}}}},
        {{"session", {{"id", 41}, {"started_at", "2026-12-14T09:05:07Z"}}}},
        {{"session", {{"id", "sess-41"}}}},
        {{"session", {{"id", "sess-41"}, {"started_at", "14/12/2026"}}}},
        {{"session", {{"id", "sess-41"}, {"started_at", 1797239107}}}},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(qv::dumpJson(reply).toStdString());
        service.on("POST", kStartPath, FakeResponse::json(reply));
        EXPECT_THROW(start(false), qv::FormatError);
    }
}

TEST_F(SessionRepositoryTest, EndFailingTwiceThenSucceedingTriesAt0And500And1500Ms) {
    int calls = 0;
    service.on("POST", "/api/v1/sessions/sess-41/end", [&](const RecordedRequest&) {
        // The first two calls get 503 and the third succeeds.
        return noteTime(++calls < 3 ? FakeResponse::json(503, {{"message", "later"}})
                                    : FakeResponse::json({{"ok", true}}));
    });
    // Launched rather than run, because the end cannot finish until this test advances the clock.
    auto ending = launch(repository.end(kEndReasonManual, QStringLiteral("sess-41")));
    ASSERT_TRUE(service.waitForRequests(1));
    passRetryWait(500);
    ASSERT_TRUE(service.waitForRequests(2));
    passRetryWait(1000);
    ASSERT_TRUE(ending->wait());
    // Raises the task's error if it had one, so returning quietly is the proof of success.
    ending->get();

    // The second wait is twice the first and starts after the second failure: 500 + 1000 = 1500.
    EXPECT_EQ(requestTimes, (std::vector<qint64>{0, 500, 1500}));
    for (const auto& r : service.requests())
        EXPECT_EQ(r.body, QByteArray(R"({"reason":"manual"})"));
}

TEST_F(SessionRepositoryTest, EndRaisesTheThirdFailure) {
    int calls = 0;
    service.on("POST", "/api/v1/sessions/sess-41/end", [&](const RecordedRequest&) {
        ++calls;
        // The attempts answer 501, 502 and 503, so the status of the raised error tells which
        // attempt it came from.
        return FakeResponse::json(500 + calls, {{"message", "no"}});
    });
    auto ending = launch(repository.end(kEndReasonKicked, QStringLiteral("sess-41")));
    ASSERT_TRUE(service.waitForRequests(1));
    passRetryWait(500);
    ASSERT_TRUE(service.waitForRequests(2));
    passRetryWait(1000);
    ASSERT_TRUE(ending->wait());
    try {
        ending->get();
        FAIL() << "no exception";
    } catch (const qv::ApiException& e) {
        EXPECT_EQ(e.statusCode(), 503) << "the last attempt's error";
    }
    EXPECT_EQ(calls, 3);
}

TEST_F(SessionRepositoryTest, EndAgainstAServiceThatNeverAnswersGivesUpAfterThreeTimeOuts) {
    service.on("POST", "/api/v1/sessions/sess-41/end", FakeResponse::json({}).hang());
    auto ending = launch(repository.end(kEndReasonManual, QStringLiteral("sess-41")));
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // The count is cumulative: the request of this attempt must have arrived before its 15
        // seconds are made to pass.
        ASSERT_TRUE(service.waitForRequests(attempt));
        time.advance(15'000);
        // Waits of 500 and 1000 ms follow the first two attempts; nothing follows the third.
        if (attempt < 3)
            passRetryWait(attempt * 500);
    }
    ASSERT_TRUE(ending->wait());
    EXPECT_THROW(ending->get(), qv::TimeoutError);
    EXPECT_EQ(time.nowMs() - startMs, 46'500) << "three 15 s time-outs and 1.5 s of waits";
}

// The wait before the next attempt belongs to its owner: once that goes
// (the controller, at sign-out), the end raises the failure it had and tries
// no more. A plain wait kept its timer and the call's frame for good, with
// nothing left to resume them. Without an owner an end tries once.
TEST_F(SessionRepositoryTest, AnEndWaitingToTryAgainEndsWithItsOwner) {
    service.on("POST", "/api/v1/sessions/sess-41/end",
               FakeResponse::json(503, {{"message", "later"}}));
    auto ending = launch(repository.end(kEndReasonManual, QStringLiteral("sess-41")));
    ASSERT_TRUE(service.waitForRequests(1));
    // The owner must go during the wait, not during the request, so the 500 ms timer has to be
    // running first.
    ASSERT_TRUE(qv::test::waitUntil([&] { return time.nextDueInMs() == 500; }));

    owner.reset();
    ASSERT_TRUE(ending->wait(5000)) << "the end waits on after its owner went";
    try {
        ending->get();
        FAIL() << "no exception";
    } catch (const qv::ApiException& e) {
        EXPECT_EQ(e.statusCode(), 503);
    }
    EXPECT_EQ(time.activeTimers(), 0);
    // Longer than both waits together, 1500 ms, so a retry still scheduled would show up in the
    // request count.
    time.advance(2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.requestCount(), 1) << "no attempt after its owner went";

    SessionRepository ownerless{api, nullptr};
    auto once = launch(ownerless.end(kEndReasonManual, QStringLiteral("sess-41")));
    ASSERT_TRUE(once->wait(5000));
    EXPECT_THROW(once->get(), qv::ApiException);
    // One request from the first end and one from the end without an owner, which raises its 503
    // without the clock being moved.
    EXPECT_EQ(service.requestCount(), 2);
}

TEST_F(SessionRepositoryTest, SessionIdStaysOnePathSegment) {
    service.on("POST", "/api/v1/*", FakeResponse::json({}));
    // The slashes, question mark and equals sign must arrive percent-encoded; left as they are,
    // they would change the path or begin a query.
    qv::test::run(repository.end(kEndReasonManual, QStringLiteral("../admin/x?y=1")));
    ASSERT_EQ(service.requestCount(), 1);
    EXPECT_EQ(service.requests()[0].target,
              QByteArray("/api/v1/sessions/..%2Fadmin%2Fx%3Fy%3D1/end"));
}

} // namespace
