/*
 * Builds the surroundings of a sign-in test: a fake HTTP service, a fake clock, and a provider
 * container whose API client, auth service, Google sign-in and preferences are replaced by objects
 * the test holds. The constructor points the global settings at the fake service and installs the
 * overrides before a test body can read a provider; the destructor puts the former settings back.
 * Tests script the shared fakes, run the code through the container or directly, then look at what
 * the service received. Error reports arrive there as POST requests, which the report helpers
 * search by code.
 */
#pragma once

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/settings/app_settings.h"
#include "platform/state/providers.h"
#include "support/fake_google_sign_in.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/memory_token_store.h"
#include "support/redirect_following_launcher.h"
#include "support/test_util.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace qv::test {

// Only id and email vary by caller; id is a JSON string, "7" and not the number 7.
inline Json userJson(const char* id = "7", const char* email = "pastor@example.org") {
    return Json{{"id", id},
                {"first_name", "Ada"},
                {"last_name", "Obi"},
                {"email", email},
                {"avatar", nullptr},
                {"is_admin", false},
                {"display_settings", {{"fontScale", 1.2}, {"theme", "light"}}}};
}

// A container wired to the fake service over loopback, an in-memory secure
// storage, a scripted Google facility and a browser that follows redirects,
// on the fake clock. Reports reach the fake service too.
class AuthFixture : public ::testing::Test {
protected:
    AuthFixture() : saved_(appSettings()) {
        AppSettings settings = saved_;
        settings.apiBaseUrl = service.baseUrl();
        settings.googleClientId = QStringLiteral("123456789012-abcdefghijklmnopqrstuvwxyz012345");
        setAppSettings(settings);
        AppErrorHandler::resetForTests();
        service.on("POST", "/api/v1/client-errors", FakeResponse::json(201, {{"ok", true}}));
        container.overrideWith(apiClientProvider, apiOverride);
        container.overrideWith(authServiceProvider, authServiceOverride);
        container.overrideWith(googleAuthServiceProvider, googleOverride);
        // The device's local preferences of this case alone (the look, the
        // tab), not the file every case of the process shares.
        container.overrideWith(preferencesProvider, prefsOverride);
    }
    // This body runs before the members are destroyed, so the global settings stop naming the fake
    // service's address while that service still exists.
    ~AuthFixture() override {
        AppErrorHandler::resetForTests();
        setAppSettings(saved_);
    }

    AuthNotifier& auth() { return container.notifier(authNotifierProvider); }
    const AuthState& authState() { return container.read(authNotifierProvider); }
    bool waitInitialized() {
        container.read(authNotifierProvider);
        return waitUntil([this] { return authState().initialized; });
    }

    // The codes of every report the service received so far.
    QStringList reportCodes() const {
        QStringList codes;
        // A report without error_code is listed as an empty string instead of throwing.
        for (const auto& r : service.requests("POST", QStringLiteral("/api/v1/client-errors")))
            codes << fromStd(r.json().value("error_code", std::string()));
        return codes;
    }
    bool waitForReport(const QString& code) const {
        return waitUntil([&] { return reportCodes().contains(code); });
    }
    // The loop doesn't stop at a match, so a later one replaces an earlier one: with auth-014,
    // auth-015, auth-014 in the list, asking for auth-014 gives the third. Without a match the
    // result is a null Json.
    Json lastReport(const QString& code) const {
        Json found;
        for (const auto& r : service.requests("POST", QStringLiteral("/api/v1/client-errors")))
            if (fromStd(r.json().value("error_code", std::string())) == code)
                found = r.json();
        return found;
    }

    // Members are built from top to bottom: api needs service.baseUrl(), and googleAuth needs
    // google and launcher, so those must stay above their users.
    FakeService service;
    FakeTimeSource time;
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(service.baseUrl());
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::shared_ptr<FakeGoogleSignIn> google = std::make_shared<FakeGoogleSignIn>();
    std::shared_ptr<RedirectFollowingLauncher> launcher =
        std::make_shared<RedirectFollowingLauncher>();
    std::shared_ptr<GoogleAuthService> googleAuth = std::make_shared<GoogleAuthService>(
        google, launcher, QStringLiteral("123456789012-abcdefghijklmnopqrstuvwxyz012345"),
        QStringLiteral("https://quorvantis.app"), AppSettings{}.googleAuthorizationEndpoint);

    // The override hands out the member itself, so what a test does to api is seen by the code
    // under test. authServiceOverride differs: it makes a new AuthService at each call, and only
    // the token store is shared.
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{"testApi",
                                                            [this](state::Ref&) { return api; }};
    state::Provider<std::shared_ptr<AuthService>> authServiceOverride{
        "testAuthService", [this](state::Ref&) { return std::make_shared<AuthService>(store); }};
    state::Provider<std::shared_ptr<GoogleAuthService>> googleOverride{
        "testGoogle", [this](state::Ref&) { return googleAuth; }};
    std::shared_ptr<Preferences> prefs = std::make_shared<MemoryPreferences>();
    state::Provider<std::shared_ptr<Preferences>> prefsOverride{
        "testPrefs", [this](state::Ref&) { return prefs; }};
    // Declared last: it goes first, before the overrides it uses.
    state::Container container;

private:
    AppSettings saved_;
};

} // namespace qv::test
