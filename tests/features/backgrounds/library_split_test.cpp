/*
 * Checks the leftRatio setting of the backgrounds screen: how it is read from a user's display
 * settings, how a change is clamped and saved, and which sign-in changes replace it. The fixture
 * puts a scripted auth notifier and a client for a fake service into one container. A test pushes
 * a user in through auth, reads the ratio through its provider and counts the PUT requests that
 * arrive. Time comes from a fake clock that the tests advance before they look at the saves.
 */
#include "app/feature_list.h"
#include "base/json/json.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_state.h"
#include "core/services/preferences/display_settings_writer.h"
#include "features/backgrounds/background_library.h"
#include "platform/state/container.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace qv::backgrounds {
namespace {

using qv::test::FakeResponse;

// Starts signed out; put hands a state straight to setState, so a test can switch users without a
// login request.
class ScriptedAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
    void put(AuthState next) { setState(std::move(next)); }
};

// A null displaySettings leaves the key out of the record altogether.
User user(const char* id, const char* displaySettings) {
    Json json{{"id", id}, {"email", "pastor@example.org"}};
    if (displaySettings)
        json["display_settings"] = Json::parse(displaySettings);
    return User::fromJson(json);
}

TEST(LibrarySplitRead, FromTheUsersBundleClamped) {
    struct Case {
        const char* settings;
        double expected;
    };
    // Missing or wrongly typed settings (none, a number for the object, a string for the ratio)
    // give the default 0.25. A real number is held between 0.15 and 0.5, so 0.1 becomes 0.15 and
    // 0.7 becomes 0.5.
    const std::vector<Case> cases{
        {nullptr, 0.25},
        {R"({"backgrounds":0.3})", 0.25},
        {R"({"backgrounds":{"leftRatio":"0.3"}})", 0.25},
        {R"({"backgrounds":{"leftRatio":0.1}})", 0.15},
        {R"({"backgrounds":{"leftRatio":0.7}})", 0.5},
        {R"({"backgrounds":{"leftRatio":0.3}})", 0.3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LibrarySplitNotifier::read(user("1", c.settings)), c.expected)
            << (c.settings ? c.settings : "none");
    EXPECT_DOUBLE_EQ(LibrarySplitNotifier::read(std::nullopt), 0.25);
}

class LibrarySplitTest : public testing::Test {
protected:
    LibrarySplitTest() {
        app::programFeatures();
        container.overrideWith(authNotifierProvider, scriptedAuth);
        container.overrideWith(apiClientProvider, apiOverride);
        // Answers a save with user 7 and the settings just sent, so the reply reads as a newer
        // record of the user the save test signs in.
        service.on("PUT", "/api/v1/user/display-settings", [](const qv::test::RecordedRequest& r) {
            return FakeResponse::json(
                200,
                {{"user", {{"id", "7"}, {"email", "p@e.org"}, {"display_settings", r.json()}}}});
        });
    }
    // The cast holds because scriptedAuth creates nothing but ScriptedAuth.
    ScriptedAuth& auth() {
        return static_cast<ScriptedAuth&>(container.notifier(authNotifierProvider));
    }
    double ratio() { return container.read(librarySplitProvider); }
    QList<qv::test::RecordedRequest> puts() const {
        return service.requests("PUT", QStringLiteral("/api/v1/user/display-settings"));
    }

    qv::test::FakeTimeSource clock;
    qv::test::FakeService service;
    state::NotifierProvider<AuthNotifier> scriptedAuth{
        "auth", state::Lifetime::KeepAlive, [] { return std::make_unique<ScriptedAuth>(); }};
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{
        "apiClientProvider", [this](state::Ref&) {
            auto api = std::make_shared<ApiClient>(service.baseUrl());
            api->setToken(QStringLiteral("tok"));
            return api;
        }};
    state::Container container;
};

TEST_F(LibrarySplitTest, SetClampsAndSendsOneSave) {
    auth().put(AuthState::signedIn(user("7", R"({"backgrounds":{"leftRatio":0.3}})")));
    EXPECT_DOUBLE_EQ(ratio(), 0.3);
    container.notifier(librarySplitProvider).set(0.9);
    EXPECT_DOUBLE_EQ(ratio(), 0.5);
    // Repeats the value the clamp already gave; both calls together must lead to one PUT.
    container.notifier(librarySplitProvider).set(0.5);
    clock.advance(500);
    ASSERT_TRUE(qv::test::waitUntil([this] { return puts().size() == 1; }));
    EXPECT_EQ(puts()[0].json()["backgrounds"], (Json{{"leftRatio", 0.5}}));
    // More fake time and a turn of the event loop give a second save the chance to appear before
    // the count is checked again.
    clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(puts().size(), 1);
    EXPECT_DOUBLE_EQ(ratio(), 0.5);
}

// The ratio goes from 0.3 to 0.2 when user 8 replaces user 7, and to the default 0.25 on signing
// out. Values taken over this way are not sent back as saves.
TEST_F(LibrarySplitTest, FollowsAChangeOfUserOnly) {
    auth().put(AuthState::signedIn(user("7", R"({"backgrounds":{"leftRatio":0.3}})")));
    EXPECT_DOUBLE_EQ(ratio(), 0.3);
    // A newer record of the same user is no change.
    auth().put(AuthState::signedIn(user("7", R"({"backgrounds":{"leftRatio":0.4}})")));
    EXPECT_DOUBLE_EQ(ratio(), 0.3);
    auth().put(AuthState::signedIn(user("8", R"({"backgrounds":{"leftRatio":0.2}})")));
    EXPECT_DOUBLE_EQ(ratio(), 0.2);
    auth().put(AuthState::signedOut());
    EXPECT_DOUBLE_EQ(ratio(), 0.25);
    clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(puts().isEmpty());
}

} // namespace
} // namespace qv::backgrounds
