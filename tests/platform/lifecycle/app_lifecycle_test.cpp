/*
 * Checks how a lifecycle state follows from Qt's application state and window visibility, and how
 * a logger attached to that lifecycle gets its queue out. The fixture joins a client and a logger
 * to a fake service, so the tests count requests that arrived. Hiding or minimising a watched
 * window must trigger an upload by itself, while notifyQuitting blocks for a limited time until
 * uploads are answered.
 */
#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/telemetry/client_event_logger.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QWindow>
#include <gtest/gtest.h>

namespace {

using qv::AppLifecycle;
using qv::AppLifecycleState;
using qv::test::FakeResponse;

TEST(AppLifecycleTest, StateFromApplicationStateAndWindows) {
    struct Case {
        Qt::ApplicationState app;
        bool shown;
        AppLifecycleState expected;
    };
    // With a window shown, each application state maps to its own lifecycle state; with none
    // shown, active and inactive both become hidden.
    const Case cases[] = {
        {Qt::ApplicationActive, true, AppLifecycleState::resumed},
        {Qt::ApplicationInactive, true, AppLifecycleState::inactive},
        {Qt::ApplicationHidden, true, AppLifecycleState::hidden},
        {Qt::ApplicationSuspended, true, AppLifecycleState::paused},
        {Qt::ApplicationActive, false, AppLifecycleState::hidden},
        {Qt::ApplicationInactive, false, AppLifecycleState::hidden},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::lifecycleStateFor(c.app, c.shown), c.expected) << int(c.app) << c.shown;
}

class LifecycleWithLoggerTest : public ::testing::Test {
protected:
    LifecycleWithLoggerTest()
        : api(std::make_shared<qv::ApiClient>(service.baseUrl())), logger(api, &lifecycle) {
        service.on("POST", "/api/v1/client-events", FakeResponse::json({}));
    }
    // Members are initialised in declaration order: the client needs the service's address, and
    // the logger needs both client and lifecycle. Destruction runs backwards, so the logger goes
    // before what it points to.
    qv::test::FakeService service;
    AppLifecycle lifecycle;
    std::shared_ptr<qv::ApiClient> api;
    qv::ClientEventLogger logger;
};

TEST_F(LifecycleWithLoggerTest, HidingOrMinimisingTheWindowSendsTheQueueAtOnce) {
    QWindow window;
    window.resize(200, 100);
    lifecycle.watchWindow(&window);
    window.show();
    ASSERT_TRUE(
        qv::test::waitUntil([this] { return lifecycle.state() != AppLifecycleState::hidden; }));

    logger.log("client_error", qv::Json{{"lost_label", "USB"}}, "stt_device_lost");
    window.hide();
    ASSERT_TRUE(
        qv::test::waitUntil([this] { return lifecycle.state() == AppLifecycleState::hidden; }));
    // No flush is requested here; the change to hidden alone has to send the queued event.
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_TRUE(logger.queued().empty());

    window.show();
    ASSERT_TRUE(
        qv::test::waitUntil([this] { return lifecycle.state() != AppLifecycleState::hidden; }));
    logger.log("client_error", qv::Json::object(), "stt_device_lost");
    window.showMinimized();
    ASSERT_TRUE(service.waitForRequests(2));
}

TEST_F(LifecycleWithLoggerTest, QuitWaitsBrieflyForTheLastUpload) {
    // The 100 ms delay means a quit that did not wait would return with the upload still in
    // flight.
    service.on("POST", "/api/v1/client-events", FakeResponse::json({}).delay(100));
    std::vector<AppLifecycleState> states;
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged,
                     [&](AppLifecycleState s) { states.push_back(s); });
    logger.log("client_error", qv::Json::object(), "uncaught_exception");
    lifecycle.notifyQuitting();
    // Returned only once the upload had its answer.
    EXPECT_EQ(logger.uploadsInFlight(), 0);
    EXPECT_EQ(service.requestCount(), 1);
    EXPECT_EQ(states, std::vector<AppLifecycleState>{AppLifecycleState::detached});
}

TEST_F(LifecycleWithLoggerTest, QuitWaitIsBounded) {
    service.on("POST", "/api/v1/client-events", FakeResponse::json({}).hang());
    logger.log("client_error", qv::Json::object(), "uncaught_exception");
    QElapsedTimer clock;
    clock.start();
    lifecycle.notifyQuitting();
    EXPECT_GE(clock.elapsed(), AppLifecycle::kQuitGraceMs - 50);
    EXPECT_LT(clock.elapsed(), AppLifecycle::kQuitGraceMs + 1000);
    // Running out of grace ends the wait, not the upload, which still counts as in flight.
    EXPECT_EQ(logger.uploadsInFlight(), 1);
}

} // namespace
