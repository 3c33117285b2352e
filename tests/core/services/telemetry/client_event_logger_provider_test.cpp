/*
 * Checks how the API client and the event logger work together when both are read from a state
 * container. The fixture points the global app settings at a fake HTTP server before a test reads
 * its first provider, and puts the old settings back afterwards. A failed call travels from the
 * client through its failure hook into the logger's queue, and the queue is uploaded when the
 * logger is disposed.
 */
#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/api/api_exception.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "core/settings/app_settings.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/task_probe.h"

#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::test::FakeResponse;
using qv::test::launch;

class TelemetryProvidersTest : public ::testing::Test {
protected:
    // Both members are built before this body runs, so the service already has a base URL to put
    // into the settings.
    TelemetryProvidersTest() : saved(qv::appSettings()) {
        qv::AppSettings settings = saved;
        settings.apiBaseUrl = service.baseUrl();
        qv::setAppSettings(settings);
        service.on("GET", "/api/v1/broken", FakeResponse::json(503, {{"message", "down"}}));
        service.on("POST", "/api/v1/client-events", FakeResponse::json({}));
    }
    ~TelemetryProvidersTest() override { qv::setAppSettings(saved); }

    // A failed ASSERT in here returns from this helper only, and the calling test carries on.
    void callBroken(qv::ApiClient& api) {
        auto call = launch(api.get("/api/v1/broken"));
        ASSERT_TRUE(call->wait());
        EXPECT_THROW(call->get(), qv::ApiException);
    }

    qv::AppSettings saved;
    qv::test::FakeService service;
};

TEST_F(TelemetryProvidersTest, ClientUsesTheConfiguredBaseUrlWithoutToken) {
    qv::state::Container container;
    const auto& api = container.read(qv::apiClientProvider);
    EXPECT_EQ(api->baseUrl(), service.baseUrl());
    EXPECT_FALSE(api->token().has_value());
    EXPECT_EQ(container.read(qv::apiClientProvider), api); // one instance
}

TEST_F(TelemetryProvidersTest, FailuresBecomeEventsOnlyOnceTheLoggerExists) {
    qv::state::Container container;
    auto api = container.read(qv::apiClientProvider);
    callBroken(*api); // before the first event: not reported
    EXPECT_FALSE(api->onFailure());

    // Reading the logger's provider is what installs the hook on the client read above, so that
    // client needs no second read.
    auto logger = container.read(qv::clientEventLoggerProvider);
    EXPECT_TRUE(api->onFailure());
    // The earlier failure is not replayed into the new logger.
    EXPECT_TRUE(logger->queued().empty());
    callBroken(*api);
    ASSERT_EQ(logger->queued().size(), 1u);
    EXPECT_EQ(logger->queued().front()["metadata"],
              (Json{{"endpoint", "/api/v1/broken"}, {"method", "GET"}, {"http_status", 503}}));
    EXPECT_EQ(logger->queued().front()["status"], "error");
}

TEST_F(TelemetryProvidersTest, DisposingRemovesTheHookAndSendsTheQueueOnce) {
    // Declared outside the block so that the client outlives the container and its hook can still
    // be checked at the end.
    std::shared_ptr<qv::ApiClient> api;
    {
        qv::state::Container container;
        api = container.read(qv::apiClientProvider);
        auto logger = container.read(qv::clientEventLoggerProvider);
        logger->log("client_error", Json{{"source", "zone"}}, "uncaught_exception", std::nullopt,
                    std::nullopt, QStringLiteral("error"));
        // Takes effect before the call returns: the hook is gone and the logger disposed on the
        // next lines, without waiting. The local handle keeps the old logger readable.
        container.invalidate(qv::clientEventLoggerProvider);
        EXPECT_FALSE(api->onFailure());
        EXPECT_TRUE(logger->isDisposed());
        ASSERT_TRUE(service.waitForRequests(1));
        const Json body = service.requests()[0].json();
        ASSERT_EQ(body["events"].size(), 1u);
        EXPECT_EQ(body["events"][0]["name"], "uncaught_exception");

        // Read again: a fresh logger with the hook back in place.
        auto fresh = container.read(qv::clientEventLoggerProvider);
        EXPECT_NE(fresh, logger);
        EXPECT_TRUE(api->onFailure());
    }
    // The end of the container removed the fresh logger's hook too, though the client lives on.
    EXPECT_FALSE(api->onFailure());
}

} // namespace
