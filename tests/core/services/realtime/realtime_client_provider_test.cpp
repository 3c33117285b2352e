/*
 * Builds the realtime client through its provider and follows it through subscribing, a dropped
 * connection, sign-out, and failed or late configuration. The client's address and key come from
 * one request to the fake service and its channel signing from another, while its socket goes to
 * the fake server. The container holds the built client, so a repeated read gives the same one
 * until invalidate drops it. Abnormal closes land in the queue of the container's event logger,
 * where the tests look for them.
 */
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/api/api_exception.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "core/settings/app_settings.h"
#include "support/fake_realtime_server.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::realtimeClientProvider;
using qv::ReverbClient;
using qv::state::Container;
using qv::test::FakeRealtimeServer;
using qv::test::FakeResponse;
using qv::test::waitUntil;

const QString kUserChannel = QStringLiteral("private-user.42");

// The provider as the program builds it: configuration and channel signing
// from the service fake, the socket to the server fake, telemetry through the
// container's logger.
class RealtimeClientProviderTest : public ::testing::Test {
protected:
    // The settings name the fake service before the container exists, and the token is in place
    // before a channel is signed, since the signing request carries it in its Authorization
    // header.
    RealtimeClientProviderTest() : saved(qv::appSettings()) {
        qv::AppSettings settings = saved;
        settings.apiBaseUrl = service.baseUrl();
        qv::setAppSettings(settings);
        qv::AppErrorHandler::resetForTests();
        server.serveConfigAndAuth(service);
        container = std::make_unique<Container>();
        container->read(qv::apiClientProvider)->setToken(QStringLiteral("tok-42"));
    }
    ~RealtimeClientProviderTest() override {
        // Send the queued telemetry now: disposing the logger would start an
        // upload that outlives this test's clock and service.
        if (container->exists(qv::clientEventLoggerProvider))
            qv::test::run(container->read(qv::clientEventLoggerProvider)->flush());
        container.reset();
        qv::setAppSettings(saved);
    }

    // Runs the provider's future to its end, so a failed build throws here, while a finished one
    // gives the client the container holds.
    std::shared_ptr<ReverbClient> client() {
        return qv::test::run(qv::state::future(*container, realtimeClientProvider));
    }
    QList<Json> abnormalEvents() {
        QList<Json> out;
        for (const auto& e : container->read(qv::clientEventLoggerProvider)->queued())
            if (e["name"] == "ws_disconnect_abnormal")
                out.append(e);
        return out;
    }

    qv::AppSettings saved;
    qv::test::FakeTimeSource time;
    qv::test::FakeService service;
    FakeRealtimeServer server;
    std::unique_ptr<Container> container;
};

TEST_F(RealtimeClientProviderTest,
       ClientIsMadeFromTheServiceConfigurationAndConnectsOnFirstSubscribe) {
    auto realtime = client();
    ASSERT_EQ(service.requests("GET", "/api/v1/config/realtime").size(), 1);
    EXPECT_EQ(realtime->host(), "127.0.0.1");
    EXPECT_EQ(realtime->port(), server.port());
    EXPECT_EQ(realtime->scheme(), "http");
    EXPECT_EQ(realtime->key(), server.appKey());
    EXPECT_EQ(realtime->url().scheme(), "ws");
    EXPECT_EQ(client(), realtime) << "one client for the run";
    // Gives a connection started too early the chance to show before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.handshakes(), 0) << "not connected before the first subscribe";

    realtime->subscribe(kUserChannel);
    ASSERT_TRUE(waitUntil([&] { return realtime->isSubscribed(kUserChannel); }));
    const auto auths = service.requests("POST", "/api/v1/broadcasting/auth");
    ASSERT_EQ(auths.size(), 1);
    EXPECT_EQ(auths[0].header("Authorization"), "Bearer tok-42");
    EXPECT_EQ(auths[0].json(), (Json{{"socket_id", qv::toStd(*realtime->socketId())},
                                     {"channel_name", "private-user.42"}}));
}

TEST_F(RealtimeClientProviderTest, AbnormalCloseIsLoggedAsTelemetryWithTheReasonCutTo200) {
    auto realtime = client();
    realtime->subscribe(kUserChannel);
    ASSERT_TRUE(waitUntil([&] { return realtime->isSubscribed(kUserChannel); }));
    server.drop(*realtime->socketId(), FakeRealtimeServer::DropMode::Close);
    // The socket id goes away once the client has noticed the drop; reading the queue before that
    // could miss the event.
    ASSERT_TRUE(waitUntil([&] { return !realtime->socketId(); }));

    const auto events = abnormalEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0]["category"], "client_error");
    EXPECT_EQ(events[0]["status"], "error");
    EXPECT_EQ(qv::dumpJson(events[0]["metadata"]), R"({"service":"reverb","reason":"onDone"})");
    EXPECT_FALSE(events[0].contains("session_id"));

    // The reason is 9 + 300 = 309 characters long, of which 200 remain.
    qv::logRealtimeAbnormalClose(*container, "onError: " + QString(300, QChar('x')));
    const auto later = abnormalEvents();
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(qv::fromStd(later[1]["metadata"]["reason"]).size(), 200);
}

TEST_F(RealtimeClientProviderTest, SignOutResetClosesTheClientAndTheNextReadMakesANewOne) {
    auto first = client();
    auto stream = first->subscribe(kUserChannel);
    bool ended = false;
    // The last callback runs when the stream ends, which shows that closing the client also ends
    // the stream it handed out.
    stream->listen(stream.get(), {}, [&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return first->isSubscribed(kUserChannel); }));

    container->invalidate(realtimeClientProvider);
    EXPECT_TRUE(first->isClosed());
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    ASSERT_TRUE(server.waitForConnections(0));
    // A reconnect due within this minute would now fire; the handshake count staying at 1 shows
    // that none was pending.
    time.advance(60'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.handshakes(), 1) << "a closed client never reconnects";
    EXPECT_TRUE(abnormalEvents().isEmpty()) << "closing is not an abnormal close";

    auto second = client();
    // The old client is still held by first, so its address cannot be reused and the comparison
    // tells the two apart.
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->isClosed());
    EXPECT_EQ(service.requests("GET", "/api/v1/config/realtime").size(), 2);
}

TEST_F(RealtimeClientProviderTest, FailedConfigurationMakesTheValueAnError) {
    service.on("GET", "/api/v1/config/realtime",
               FakeResponse::json(401, {{"message", "Unauthenticated."}}));
    try {
        client();
        FAIL() << "the configuration failed";
    } catch (const qv::ApiException& e) {
        EXPECT_EQ(e.statusCode(), 401);
    }
    // The failure stays in the provider as its value, besides being thrown from the future.
    EXPECT_TRUE(container->read(realtimeClientProvider).hasError());
}

TEST_F(RealtimeClientProviderTest, ResetWhileTheConfigurationIsOnItsWayLeavesNoClientBehind) {
    service.on("GET", "/api/v1/config/realtime",
               FakeResponse::json(server.realtimeConfig()).hang());
    (void)container->read(realtimeClientProvider);
    // The read above starts the build without waiting for it. The service has to hold the request
    // before the reset, or no answer would be on its way.
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
    // Replaces the hanging answer for later requests, so the rebuild gets its configuration while
    // the first request stays held.
    server.serveConfigAndAuth(service);
    container->invalidate(realtimeClientProvider);

    auto fresh = client();
    ASSERT_TRUE(service.releaseHeld());
    // The condition cannot become true, so this spends its whole limit letting the late answer
    // arrive.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(client(), fresh) << "the late answer of the dropped build changes nothing";
    EXPECT_FALSE(fresh->isClosed());
}

} // namespace
