/*
 * Follows display settings from the signed-in user's record into the notifier's state, out in a
 * PUT of the whole preference bundle, and back through the answer. An update shows in the state at
 * once and is sent after 500 ms without another change, while flushNow sends straight away. The
 * user record in the answer replaces the signed-in one, but not when it belongs to another user or
 * is older than a pending change. Tests move the save timer with time.advance and only then wait
 * for requests, because the fake service answers in real time. The last test checks on its own
 * which places of the bundle have an owner.
 */
#include "app/feature_list.h"
#include "base/json/json.h"
#include "core/providers/font_scale.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/preferences/display_settings_writer.h"
#include "core/services/preferences/preference_bundle.h"
#include "features/display_settings/display_settings_notifier.h"
#include "platform/state/providers.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QMutex>
#include <gtest/gtest.h>

namespace qv::display_settings {
namespace {

using test::FakeResponse;

// The sign-in state as a test sets it; replaceUser is the real one.
class ScriptedAuth : public AuthNotifier {
public:
    // Starts signed out, so a test that never calls signIn runs without a user.
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
    void put(AuthState next) { setState(std::move(next)); }
};

// The one record shape used both for signing in and for the service's answers, so an answer can
// stand in for the user's record. A null bundle makes a user with nothing saved.
Json userJson(const char* id, Json bundle) {
    return Json{{"id", id}, {"email", "pastor@example.org"}, {"display_settings", bundle}};
}

// Qt's message handler is a plain function that cannot carry a fixture pointer, so the lines are
// global; it may be called from any thread, hence the mutex.
QStringList g_lines;
QMutex g_linesMutex;
void captureLine(QtMsgType, const QMessageLogContext&, const QString& message) {
    QMutexLocker lock(&g_linesMutex);
    g_lines << message;
}

class DisplaySettingsWriterTest : public ::testing::Test {
protected:
    // Both overrides go in before the first listen, so that nothing is built on the real sign-in
    // state or API client.
    DisplaySettingsWriterTest() {
        // The owners of the bundle's parts, as the program has them.
        app::programFeatures();
        // The lines outlive a test, so they are emptied before the handler starts to collect
        // again.
        g_lines.clear();
        previous_ = qInstallMessageHandler(captureLine);
        container.overrideWith(authNotifierProvider, scriptedAuth);
        container.overrideWith(apiClientProvider, apiOverride);
        // Records the states the notifier announces in seen, which lets a test wait for a change
        // that leaves the value equal.
        watchers.push_back(
            container.listen(displaySettingsNotifierProvider,
                             [this](const DisplaySettings& s) { seen.push_back(s); }));
        // Answers carry back what was sent, as the service does.
        service.on("PUT", "/api/v1/user/display-settings", [this](const test::RecordedRequest& r) {
            return FakeResponse::json(200, {{"user", userJson(userId, r.json())}});
        });
    }
    // Runs before the members are destroyed, so messages logged while the container is torn down
    // go to the earlier handler.
    ~DisplaySettingsWriterTest() override { qInstallMessageHandler(previous_); }

    // The default id matches userId, so the service's answers belong to the signed-in user unless
    // a test changes one of the two.
    void signIn(Json bundle, const char* id = "7") {
        User user = User::fromJson(userJson(id, std::move(bundle)));
        auth().put(AuthState::signedIn(user));
    }
    ScriptedAuth& auth() {
        // The cast holds only because the constructor overrode authNotifierProvider with a
        // provider that makes a ScriptedAuth.
        return static_cast<ScriptedAuth&>(container.notifier(authNotifierProvider));
    }
    DisplaySettingsNotifier& settings() {
        return container.notifier(displaySettingsNotifierProvider);
    }
    const DisplaySettings& current() { return container.read(displaySettingsNotifierProvider); }
    QList<test::RecordedRequest> puts() const {
        return service.requests("PUT", QStringLiteral("/api/v1/user/display-settings"));
    }
    // Differs from the defaults in the background colour alone, so the colour tells which update a
    // state or a request came from.
    static DisplaySettings withBg(Argb color) {
        return DisplaySettings::defaults().copyWith({.bgColor = color});
    }
    static QStringList logLines() {
        // The copy is made under the lock, so callers can search it while more lines arrive.
        QMutexLocker lock(&g_linesMutex);
        return g_lines;
    }

    // Read when a request is answered, not when the handler is set up, so a test can change it
    // midway to answer as another user.
    const char* userId = "7";
    // Members are built in this order and destroyed in reverse: api needs the service's address,
    // and the container must go before the service, the clock, the providers and seen, which its
    // callbacks use. The subscriptions come last so that they are dropped while the container
    // still exists.
    test::FakeService service;
    test::FakeTimeSource time;
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(service.baseUrl());
    state::NotifierProvider<AuthNotifier> scriptedAuth{
        "scriptedAuth", state::Lifetime::KeepAlive,
        [] { return std::make_unique<ScriptedAuth>(); }};
    state::Provider<std::shared_ptr<ApiClient>> apiOverride{"testApi",
                                                            [this](state::Ref&) { return api; }};
    std::vector<DisplaySettings> seen;
    state::Container container;
    std::vector<state::Subscription> watchers;

private:
    QtMessageHandler previous_ = nullptr;
};

TEST_F(DisplaySettingsWriterTest, TheStateFollowsTheSignedInRecord) {
    EXPECT_EQ(current(), DisplaySettings::defaults());
    signIn({{"verses", withBg(0xFF0000FF).toJson()}});
    EXPECT_EQ(current().bgColor, 0xFF0000FFu);
    // Not an object, or no bundle at all: the factory look, no log line.
    signIn({{"verses", "blue"}});
    EXPECT_EQ(current(), DisplaySettings::defaults());
    signIn(nullptr);
    EXPECT_EQ(current(), DisplaySettings::defaults());
    signIn({{"verses", withBg(0xFF00FF00).toJson()}});
    auth().put(AuthState::signedOut());
    EXPECT_EQ(current(), DisplaySettings::defaults());
    EXPECT_FALSE(logLines().join("\n").contains("Display settings parse failed"));
}

// Here "verses" is an object with a bad value inside, which counts as a failed parse and is logged
// with the key's name; an entry that is no object at all gives the defaults silently.
TEST_F(DisplaySettingsWriterTest, AnUnreadableEntryGivesTheDefaultsAndALogLine) {
    signIn({{"verses", {{"bgColor", "black"}}}});
    EXPECT_EQ(current(), DisplaySettings::defaults());
    EXPECT_TRUE(logLines().join("\n").contains(
        "Display settings parse failed, using defaults: display settings: \"bgColor\""));
}

TEST_F(DisplaySettingsWriterTest, TwoUpdatesSendOneBundleWithTheTwelveKeysInOrder) {
    signIn({{"theme", "light"}});
    settings().update(withBg(0xFF111111));
    time.advance(300);
    settings().update(withBg(0xFF222222));
    // The second update started the 500 ms afresh: 499 ms after it, and 799 ms after the first,
    // nothing has been sent, and one millisecond more sends the bundle.
    time.advance(499);
    EXPECT_FALSE(service.waitForRequests(1, 200));
    time.advance(1);
    ASSERT_TRUE(service.waitForRequests(1));
    // The colour already holds since the second update, so the wait also counts states: the
    // sign-in and two updates make three, and the fourth comes with the answer.
    ASSERT_TRUE(
        test::waitUntil([&] { return current().bgColor == 0xFF222222u && seen.size() >= 4; }));
    // Taking over the answer changes the state too, and this shows that it does not start another
    // save.
    time.advance(5000);
    EXPECT_FALSE(service.waitForRequests(2, 200));
    ASSERT_EQ(puts().size(), 1);

    const Json body = puts()[0].json();
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"verses", "theme", "fontScale", "panels", "studio",
                                              "detection", "saveTranscript", "songs", "notes",
                                              "dictionary", "backgrounds", "verseContext"}));
    EXPECT_EQ(DisplaySettings::fromJson(body["verses"]), withBg(0xFF222222));
    // The theme comes from the signed-in record. The record held nothing else, so the values below
    // are defaults: a save sends the whole bundle and not just what changed.
    EXPECT_EQ(body["theme"], "light");
    EXPECT_EQ(body["fontScale"], 1.0);
    EXPECT_EQ(body["panels"]["colFlex"], Json({25, 25, 25, 25}));
    EXPECT_EQ(body["detection"], Json({{"autoFire", "hybrid"}}));
    EXPECT_EQ(body["saveTranscript"], false);
    EXPECT_EQ(body["dictionary"], Json({{"split", 0.3}}));
    EXPECT_EQ(body["backgrounds"], Json({{"leftRatio", 0.25}}));
    std::vector<std::string> contextKeys;
    for (auto it = body["verseContext"].begin(); it != body["verseContext"].end(); ++it)
        contextKeys.push_back(it.key());
    EXPECT_EQ(contextKeys, (std::vector<std::string>{
                               "searchWidth", "rightRatio", "highConfWidth", "highConfThreshold",
                               "searchExpanded", "strongsOn", "versionsWidth", "selectedVersion"}));
    EXPECT_EQ(body["verseContext"]["selectedVersion"], "KJV");
    // The answer's record replaced the user, and the state was read from it.
    const AuthState& authState = container.read(authNotifierProvider);
    EXPECT_EQ((*authState.user->displaySettings)["verses"], body["verses"]);
}

TEST_F(DisplaySettingsWriterTest, ThemeAndFontScaleSaveThroughTheWriter) {
    signIn(Json::object());
    auto themeWatch = container.listen(themeModeNotifierProvider, [](ThemeMode) {});
    auto scaleWatch = container.listen(fontScaleProvider, [](double) {});
    container.notifier(themeModeNotifierProvider).set(ThemeMode::dark);
    container.notifier(fontScaleProvider).increase();
    // Both changes fall within the same 500 ms, so the first request must carry the two together.
    time.advance(500);
    ASSERT_TRUE(service.waitForRequests(1));
    const Json body = puts()[0].json();
    EXPECT_EQ(body["theme"], "dark");
    EXPECT_DOUBLE_EQ(body["fontScale"].get<double>(), 1.1);
}

TEST_F(DisplaySettingsWriterTest, FlushNowSendsOnceAndCancelsThePendingTimer) {
    signIn(Json::object());
    // flushNow sends even when nothing has changed.
    test::run(settings().flushNow());
    EXPECT_EQ(puts().size(), 1);

    settings().update(withBg(0xFF333333));
    test::run(settings().flushNow());
    EXPECT_EQ(puts().size(), 2);
    // Well past the 500 ms of the update above: had flushNow left its timer running, a third
    // request would appear here.
    time.advance(1000);
    EXPECT_FALSE(service.waitForRequests(3, 200));
    EXPECT_EQ(DisplaySettings::fromJson(puts()[1].json()["verses"]).bgColor, 0xFF333333u);
}

// A save started by the timer has no caller to hand an error to, so it is logged; flushNow has one
// and passes the error on.
TEST_F(DisplaySettingsWriterTest, FailuresAreLoggedFromTheTimerAndThrownFromFlushNow) {
    signIn(Json::object());
    service.on("PUT", "/api/v1/user/display-settings",
               FakeResponse::json(500, {{"message", "down"}}));
    settings().update(withBg(0xFF444444));
    time.advance(500);
    ASSERT_TRUE(test::waitUntil([] {
        return logLines().join("\n").contains("User prefs save failed: ApiException(500)");
    }));
    // A failed save does not take the change back: the user keeps seeing the new colour.
    EXPECT_EQ(current().bgColor, 0xFF444444u);
    EXPECT_ANY_THROW(test::run(settings().flushNow()));
}

// Mended: the answer to a save sent before a newer change carries the older
// bundle and must not undo the change.
TEST_F(DisplaySettingsWriterTest, AHeldAnswerToAnOlderSaveDoesNotUndoANewerChange) {
    signIn(Json::object());
    service.on("PUT", "/api/v1/user/display-settings", [this](const test::RecordedRequest& r) {
        // The body is held back until releaseHeld, which leaves room for a newer change while the
        // first save is still under way.
        return FakeResponse::json(200, {{"user", userJson(userId, r.json())}}).holdBody();
    });
    settings().update(withBg(0xFF555555));
    time.advance(500);
    ASSERT_TRUE(service.waitForRequests(1));
    // Without this wait there might be nothing to release yet.
    ASSERT_TRUE(test::waitUntil([&] { return service.heldCount() == 1; }));

    settings().update(withBg(0xFF666666));
    ASSERT_TRUE(service.releaseHeld());
    // Let the old answer arrive and be dealt with.
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(current().bgColor, 0xFF666666u);
    const AuthState& before = container.read(authNotifierProvider);
    // The sign-in bundle was empty, so a "verses" entry could only have come from the old answer;
    // the record must be left alone as well as the state.
    EXPECT_FALSE(before.user->displaySettings && before.user->displaySettings->contains("verses"));

    // With no newer change pending, the answer to the second save is taken over, and the record
    // gains its "verses".
    time.advance(500);
    ASSERT_TRUE(service.waitForRequests(2));
    ASSERT_TRUE(test::waitUntil([&] { return service.heldCount() == 1; }));
    ASSERT_TRUE(service.releaseHeld());
    ASSERT_TRUE(test::waitUntil([&] {
        const AuthState& a = container.read(authNotifierProvider);
        return a.user->displaySettings && a.user->displaySettings->contains("verses");
    }));
    EXPECT_EQ(current().bgColor, 0xFF666666u);
}

TEST_F(DisplaySettingsWriterTest, AnAnswerForAnotherUserChangesNothing) {
    signIn({{"verses", withBg(0xFF777777).toJson()}});
    // The service now answers as user 8 while user 7 is signed in.
    userId = "8";
    test::run(settings().flushNow());
    EXPECT_EQ(container.read(authNotifierProvider).user->id, QStringLiteral("7"));
    EXPECT_EQ(current().bgColor, 0xFF777777u);

    // An answer without a "user" object leaves the record as it is.
    service.on("PUT", "/api/v1/user/display-settings", FakeResponse::json(200, {{"user", 5}}));
    settings().update(withBg(0xFF888888));
    test::run(settings().flushNow());
    EXPECT_EQ(current().bgColor, 0xFF888888u);
}

TEST_F(DisplaySettingsWriterTest, ApplyRemoteRaisesTheFlagAndSendsNothing) {
    signIn(Json::object());
    std::vector<bool> flags;
    // The flag is noted inside the listener because it is up only while the change is being
    // announced. Listeners can use it to tell a remote change from a local one.
    auto sub = container.listen(displaySettingsNotifierProvider, [&](const DisplaySettings&) {
        flags.push_back(settings().applyingRemote);
    });
    // Applying a state equal to the present one is still announced, which accounts for the first
    // of the two flags.
    settings().applyRemote(current());
    settings().applyRemote(withBg(0xFF999999));
    EXPECT_EQ(flags, (std::vector<bool>{true, true}));
    EXPECT_FALSE(settings().applyingRemote);
    // No save timer was started, so a change from outside is not sent back.
    EXPECT_EQ(time.activeTimers(), 0);
    time.advance(1000);
    EXPECT_FALSE(service.waitForRequests(1, 200));
}

// Neither the timer nor flushNow sends anything without a user, and flushNow ends without an
// error.
TEST_F(DisplaySettingsWriterTest, NothingIsSentWhileSignedOut) {
    settings().update(withBg(0xFF101010));
    time.advance(500);
    test::run(settings().flushNow());
    EXPECT_FALSE(service.waitForRequests(1, 200));
}

TEST(PreferenceBundleTest, EveryPlaceIsOwnedOnceAndUnknownPlacesAreRefused) {
    app::programFeatures();
    auto& bundle = preferences::PreferenceBundle::instance();
    EXPECT_TRUE(bundle.isOwned({"verses"}));
    EXPECT_TRUE(bundle.isOwned({"studio"}));
    // A place is a path: the parts of "verseContext" are owned one by one, while "verses" is owned
    // as a whole.
    EXPECT_TRUE(bundle.isOwned({"verseContext", "selectedVersion"}));
    for (const char* key : {"searchWidth", "rightRatio", "highConfWidth", "highConfThreshold",
                            "searchExpanded", "strongsOn", "versionsWidth"})
        EXPECT_TRUE(bundle.isOwned({"verseContext", key})) << key;
    EXPECT_TRUE(bundle.isOwned({"panels"}));
    EXPECT_TRUE(bundle.isOwned({"dictionary", "split"}));
    EXPECT_TRUE(bundle.isOwned({"songs"}));
    EXPECT_TRUE(bundle.isOwned({"theme"}));
    EXPECT_TRUE(bundle.isOwned({"fontScale"}));
    // A place that already has an owner is refused, and so is one the bundle does not know, so a
    // new key must be made known to the bundle before it can be owned.
    EXPECT_THROW(bundle.own({"verses"}, [](state::Ref&) { return Json(); }), StateError);
    EXPECT_THROW(bundle.own({"unknown"}, [](state::Ref&) { return Json(); }), StateError);
}

} // namespace
} // namespace qv::display_settings
