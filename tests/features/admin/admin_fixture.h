/*
 * Wires the fakes and a fresh container together for each test, and takes them down so that
 * requests under way can end first. The constructor points the application's settings at the fake
 * service and overrides the API client and the sign-in state; signIn() and signOut() then put a
 * new state into that override. Settings and error handler are shared by the whole process, so the
 * destructor restores the one and resets the other.
 */
#pragma once

// The administration console's state in a container of its own: the service
// fake and the realtime server fake on loopback, the fake clock, and a
// sign-in state the test sets.

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/error/app_error_handler.h"
#include "core/settings/app_settings.h"
#include "core/ui/theme_host.h"
#include "platform/state/providers.h"
#include "support/fake_realtime_server.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace qv::admin::test {

using qv::test::FakeRealtimeServer;
using qv::test::FakeResponse;
using qv::test::FakeService;
using qv::test::RecordedRequest;
using qv::test::waitUntil;

// Starts signed out and changes only through put(), so the test alone decides who is signed in.
class ScriptedAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
    void put(AuthState next) { setState(std::move(next)); }
};

inline User staff(bool admin = true, const char* id = "1") {
    User u;
    u.id = QString::fromLatin1(id);
    u.firstName = QStringLiteral("Grace");
    u.lastName = QStringLiteral("Ade");
    u.email = QStringLiteral("grace@example.org");
    u.isAdmin = admin;
    return u;
}

inline Json account(const char* id, const char* first, const char* email, bool blocked = false,
                    bool admin = false, Json createdAt = nullptr) {
    return Json{{"id", id},          {"first_name", first},    {"last_name", "Doe"},
                {"email", email},    {"avatar", nullptr},      {"is_blocked", blocked},
                {"is_admin", admin}, {"created_at", createdAt}};
}

// The program's one ThemeHost keeps the clock it was first made with.
struct ThemeHostFirst {
    // A base class is constructed before the members, so the ThemeHost exists before AdminFixture
    // makes its fake clock. Otherwise it would keep the first test's clock after that clock is
    // gone.
    ThemeHostFirst() { ui::ThemeHost::instance(); }
};

class AdminFixture : public ::testing::Test, private ThemeHostFirst {
protected:
    // The settings are copied before the body changes them, so the destructor has the earlier ones
    // to put back.
    AdminFixture() : saved_(appSettings()) {
        AppSettings settings = saved_;
        settings.apiBaseUrl = service.baseUrl();
        setAppSettings(settings);
        AppErrorHandler::resetForTests();
        service.on("POST", "/api/v1/client-errors", FakeResponse::json(201, {{"ok", true}}));
        service.on("POST", "/api/v1/client-events", FakeResponse::json({{"ok", true}}));
        realtime.serveConfigAndAuth(service);
        api->setToken(QStringLiteral("tok-staff"));
        container = std::make_unique<state::Container>();
        container->overrideWith(apiClientProvider, apiOverride);
        container->overrideWith(authNotifierProvider, scriptedAuth);
    }
    ~AdminFixture() override {
        // Objects given to deleteLater are deleted here, as no event loop is sure to run again:
        // first those left by the test, then, after the reset, those the container's end adds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        container.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Requests still on their way (a poll's, a load's) hold deadline
        // timers on this test's clock: let them end before the clock goes.
        waitUntil([this] { return time.activeTimers() == 0; }, 2000);
        AppErrorHandler::resetForTests();
        setAppSettings(saved_);
    }

    void signIn(User user) {
        // The cast holds because the constructor overrides this provider with one that makes a
        // ScriptedAuth.
        static_cast<ScriptedAuth&>(container->notifier(authNotifierProvider))
            .put(AuthState::signedIn(std::move(user)));
    }
    void signOut() {
        static_cast<ScriptedAuth&>(container->notifier(authNotifierProvider))
            .put(AuthState::signedOut());
    }
    // Lets queued events and loopback replies run.
    static void settle(int rounds = 5) {
        // Each round takes about 5 ms at most of real time; the fake clock does not move.
        for (int i = 0; i < rounds; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    FakeService service;
    FakeRealtimeServer realtime;
    qv::test::FakeTimeSource time;
    // Reads the service's address as it is initialised, so service has to be declared above it.
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(service.baseUrl());
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{"testApi",
                                                            [this](state::Ref&) { return api; }};
    state::NotifierProvider<AuthNotifier> scriptedAuth{
        "scriptedAuth", state::Lifetime::KeepAlive,
        [] { return std::make_unique<ScriptedAuth>(); }};
    std::unique_ptr<state::Container> container;

private:
    AppSettings saved_;
};

} // namespace qv::admin::test
