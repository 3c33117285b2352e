/*
 * Runs the font scale and theme notifiers in a container whose sign-in state is scripted and whose
 * preferences live in memory. A test puts an AuthState, the notifiers take their values from that
 * user's display settings, and changes made locally ask the writer for a save, which its counter
 * shows. Values given to applyRemote leave the counter alone. The preferences object outlives a
 * single container, so a second container can stand for the next start of the program.
 */
#include "base/json/json.h"
#include "core/providers/font_scale.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/services/preferences/display_settings_writer.h"
#include "platform/state/providers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <vector>

namespace qv {
namespace {

using qv::displaySettingsWriterProvider;

// The sign-in state as a test sets it.
class ScriptedAuth : public AuthNotifier {
public:
    // Starts signed out, so a test that puts nothing sees the values used without an account.
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
    // Replaces the whole state at once, so a test can jump from one account to another with no
    // sign-out between.
    void put(AuthState next) { setState(std::move(next)); }
};

// A null Json leaves displaySettings unset, which is a different case from an empty object. The id
// matters because an unsaved change belongs to one account: the same id continues it, another id
// drops it.
AuthState signedInWith(Json displaySettings, const char* id = "7") {
    User user;
    user.id = QString::fromLatin1(id);
    if (!displaySettings.is_null())
        user.displaySettings = std::make_shared<const Json>(std::move(displaySettings));
    return AuthState::signedIn(user);
}

class PreferencesTest : public ::testing::Test {
protected:
    PreferencesTest() {
        // Both overrides come before the first listen, so the watched notifiers start from the
        // scripted sign-in state and the in-memory preferences.
        container.overrideWith(authNotifierProvider, scriptedAuth);
        container.overrideWith(preferencesProvider, prefsOverride);
        // Watched for the whole run, as the root and the scaled text watch them.
        watchers.push_back(container.listen(fontScaleProvider, [](double) {}));
        watchers.push_back(container.listen(themeModeNotifierProvider, [](ThemeMode) {}));
    }

    ScriptedAuth& auth() {
        // The unchecked cast holds only because scriptedAuth, whose factory makes a ScriptedAuth,
        // overrides the provider. A container without that override must not be used this way.
        return static_cast<ScriptedAuth&>(container.notifier(authNotifierProvider));
    }
    FontScale& fontScale() { return container.notifier(fontScaleProvider); }
    double scale() { return container.read(fontScaleProvider); }
    ThemeModeNotifier& theme() { return container.notifier(themeModeNotifierProvider); }
    ThemeMode mode() { return container.read(themeModeNotifierProvider); }
    // A running total for this container, so a test compares it with the sum of all changes so
    // far.
    int saves() { return container.read(displaySettingsWriterProvider).scheduled; }

    state::NotifierProvider<AuthNotifier> scriptedAuth{
        "scriptedAuth", state::Lifetime::KeepAlive,
        [] { return std::make_unique<ScriptedAuth>(); }};
    // The device's local preferences, kept over a "restart" of the container.
    std::shared_ptr<Preferences> prefs = std::make_shared<MemoryPreferences>();
    // Hands the same object to each container given this override, so what one container stores
    // the next can read. The lambda captures the fixture, which must outlive those containers.
    state::Provider<std::shared_ptr<Preferences>> prefsOverride{
        "prefsOverride", [this](state::Ref&) { return prefs; }};
    // Members are destroyed in reverse order: the subscriptions below go first, then this
    // container, then the overrides it was given. Keep that order when adding members.
    state::Container container;
    std::vector<state::Subscription> watchers;
};

TEST_F(PreferencesTest, TheFirstScaleComesFromTheRecordClamped) {
    struct Case {
        Json settings;
        double expected;
    };
    // The range is 0.9 to 1.3: 2 comes down to 1.3, 0.5 goes up to 0.9 and 1.1 passes unchanged.
    // An empty record, no record at all (the nullptr row) and a text value give 1.0.
    const std::vector<Case> cases{{{{"fontScale", 2}}, 1.3},
                                  {{{"fontScale", 0.5}}, 0.9},
                                  {{{"fontScale", 1.1}}, 1.1},
                                  {Json::object(), 1.0},
                                  {nullptr, 1.0},
                                  {{{"fontScale", "big"}}, 1.0}};
    for (const Case& c : cases) {
        // The same account gets a new record in each round. No local change is pending, so the
        // record replaces the scale of the round before.
        auth().put(signedInWith(c.settings));
        EXPECT_DOUBLE_EQ(scale(), c.expected) << c.settings.dump();
    }
    auth().put(AuthState::signedOut());
    EXPECT_DOUBLE_EQ(scale(), 1.0);
}

TEST_F(PreferencesTest, IncreasingStopsAtTheTopWithOneSavePerChange) {
    std::vector<double> seen;
    auto sub = container.listen(fontScaleProvider, [&](double v) { seen.push_back(v); });
    // From 1.0 the steps give 1.1, 1.2 and 1.3. The fourth call is already at the top, so it
    // neither notifies the listener nor asks for a save.
    for (int i = 0; i < 4; ++i)
        fontScale().increase();
    ASSERT_EQ(seen.size(), 3u);
    // Tenths have no exact binary form and the steps add up their rounding, so the middle values
    // are compared with a tolerance.
    EXPECT_NEAR(seen[0], 1.1, 1e-12);
    EXPECT_NEAR(seen[1], 1.2, 1e-12);
    EXPECT_DOUBLE_EQ(seen[2], 1.3);
    EXPECT_DOUBLE_EQ(scale(), 1.3);
    EXPECT_EQ(saves(), 3);
}

TEST_F(PreferencesTest, DecreaseAndResetAtTheirLimitsChangeNothing) {
    auth().put(signedInWith({{"fontScale", 0.9}}));
    fontScale().decrease();
    EXPECT_DOUBLE_EQ(scale(), 0.9);
    EXPECT_EQ(saves(), 0);
    auth().put(signedInWith({{"fontScale", 1.0}}));
    fontScale().reset();
    EXPECT_EQ(saves(), 0);
    // Only this reset moves the value, from 1.2 to 1.0, so the total goes from 0 to 1. The
    // decrease at 0.9 and the reset at 1.0 above had nothing to change.
    auth().put(signedInWith({{"fontScale", 1.2}}));
    fontScale().reset();
    EXPECT_DOUBLE_EQ(scale(), 1.0);
    EXPECT_EQ(saves(), 1);
}

TEST_F(PreferencesTest, ARemoteScaleIsClampedAndNeverSaved) {
    std::vector<bool> flagDuringChange;
    // The listener runs while applyRemote is still at work, so it can see the flag that marks the
    // change as coming from outside.
    auto sub = container.listen(
        fontScaleProvider, [&](double) { flagDuringChange.push_back(fontScale().applyingRemote); });
    fontScale().applyRemote(1.7);
    EXPECT_DOUBLE_EQ(scale(), 1.3);
    EXPECT_EQ(flagDuringChange, std::vector<bool>{true});
    EXPECT_FALSE(fontScale().applyingRemote);
    // The scale is already 1.3, the clamped form of 1.7, so the listener is not called a second
    // time.
    fontScale().applyRemote(1.3);
    EXPECT_EQ(flagDuringChange.size(), 1u);
    EXPECT_EQ(saves(), 0);
}

TEST_F(PreferencesTest, TheThemeComesFromTheRecord) {
    EXPECT_EQ(mode(), ThemeMode::dark);
    auth().put(signedInWith({{"theme", "light"}}));
    EXPECT_EQ(mode(), ThemeMode::light);
    // Names are matched with their case, so "Light" counts as unknown and gives dark, although
    // light was in force just before.
    auth().put(signedInWith({{"theme", "Light"}}));
    EXPECT_EQ(mode(), ThemeMode::dark);
    auth().put(signedInWith({{"theme", 1}}));
    EXPECT_EQ(mode(), ThemeMode::dark);
    EXPECT_EQ(themeModeName(ThemeMode::dark), QStringLiteral("dark"));
    EXPECT_EQ(themeModeName(ThemeMode::light), QStringLiteral("light"));
}

TEST_F(PreferencesTest, ThemeChangesAskForSavesAndRemoteOnesDoNot) {
    theme().toggle();
    EXPECT_EQ(mode(), ThemeMode::light);
    // Setting the mode already in force is no change, so the count stays at the one save of the
    // toggle.
    theme().set(ThemeMode::light);
    EXPECT_EQ(saves(), 1);
    theme().toggle();
    EXPECT_EQ(saves(), 2);
    std::vector<bool> flag;
    auto sub = container.listen(themeModeNotifierProvider,
                                [&](ThemeMode) { flag.push_back(theme().applyingRemote); });
    // The second toggle left the mode dark, so the first remote light is a change and the second
    // is not. That is why the flag is recorded once.
    theme().applyRemote(ThemeMode::light);
    theme().applyRemote(ThemeMode::light);
    EXPECT_EQ(flag, std::vector<bool>{true});
    EXPECT_EQ(saves(), 2);
}

TEST_F(PreferencesTest, AnOlderRecordDoesNotUndoAnUnsavedLocalChange) {
    auth().put(signedInWith({{"fontScale", 1.0}, {"theme", "dark"}}));
    // From here 1.1 and light are pending, while the record still says 1.0 and dark. A record of
    // the same account that lacks the pending value must not replace it.
    fontScale().increase();
    theme().toggle();
    // The answer to an earlier save arrives inside the writer's pause.
    auth().put(signedInWith({{"fontScale", 1.0}, {"theme", "dark"}}));
    EXPECT_NEAR(scale(), 1.1, 1e-12);
    EXPECT_EQ(mode(), ThemeMode::light);
    // The answer to the save that carried the change.
    auth().put(signedInWith({{"fontScale", 1.1}, {"theme", "light"}}));
    EXPECT_NEAR(scale(), 1.1, 1e-12);
    // Once saved, later records rule again.
    auth().put(signedInWith({{"fontScale", 1.2}, {"theme", "dark"}}));
    EXPECT_NEAR(scale(), 1.2, 1e-12);
    EXPECT_EQ(mode(), ThemeMode::dark);
}

TEST_F(PreferencesTest, SigningOutOrAnotherAccountReplacesAnUnsavedChange) {
    auth().put(signedInWith({{"fontScale", 1.0}, {"theme", "dark"}}));
    fontScale().increase();
    theme().toggle();
    // The pending 1.1 and light belong to account 7. Account 8 must show its own record, or one
    // user's look would pass to another.
    auth().put(signedInWith({{"fontScale", 1.2}, {"theme", "dark"}}, "8"));
    EXPECT_NEAR(scale(), 1.2, 1e-12);
    EXPECT_EQ(mode(), ThemeMode::dark);
    fontScale().increase();
    // The step from 1.2 is still unsaved here, and signing out drops it for the default.
    auth().put(AuthState::signedOut());
    EXPECT_DOUBLE_EQ(scale(), 1.0);
}

// A look chosen just before the program closed, its save not yet sent: the
// device keeps it at once, the next start shows it (before the account is
// known too) and sends it; the record that carries it ends the mark, and
// another account is not given it.
TEST_F(PreferencesTest, ALookChosenHereIsKeptAtOnceAndStartsTheNextRunUntilSaved) {
    auth().put(signedInWith({{"theme", "dark"}}));
    theme().toggle();
    ASSERT_EQ(mode(), ThemeMode::light);
    EXPECT_EQ(prefs->getString(QString::fromLatin1(ThemeModeNotifier::kLocalModeKey)),
              QStringLiteral("light"))
        << "kept before the writer's pause";

    // The next start: a new container on the same device, the record unchanged.
    const auto start = [&](state::Container& next) {
        next.overrideWith(authNotifierProvider, scriptedAuth);
        next.overrideWith(preferencesProvider, prefsOverride);
        // The subscription is returned because the caller has to hold it to keep the notifier
        // watched.
        return next.listen(themeModeNotifierProvider, [](ThemeMode) {});
    };
    {
        state::Container next;
        const auto watch = start(next);
        // This container has seen no user yet, so light can only come from the shared preferences.
        EXPECT_EQ(next.read(themeModeNotifierProvider), ThemeMode::light)
            << "before the account is known, the device's last look";
        auto& nextAuth = static_cast<ScriptedAuth&>(next.notifier(authNotifierProvider));
        // Account 7's record still says dark, but the stored mark names this account, so the
        // unsaved light holds.
        nextAuth.put(signedInWith({{"theme", "dark"}}));
        EXPECT_EQ(next.read(themeModeNotifierProvider), ThemeMode::light);
        // Waiting events run before the counter is read, so that a save queued by the sign-in is
        // counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(next.read(displaySettingsWriterProvider).scheduled, 1) << "sent again";
        // The answer to that save carries the look: from now on the record rules.
        nextAuth.put(signedInWith({{"theme", "light"}}));
        EXPECT_EQ(next.read(themeModeNotifierProvider), ThemeMode::light);
        // The matching record removes the mark. If it stayed, the dark record below would be
        // ignored too.
        EXPECT_FALSE(prefs->contains(QString::fromLatin1(ThemeModeNotifier::kUnsavedForKey)));
        nextAuth.put(signedInWith({{"theme", "dark"}}));
        EXPECT_EQ(next.read(themeModeNotifierProvider), ThemeMode::dark);
    }
    // A look chosen for one account, unsent, is not another account's.
    auth().put(signedInWith({{"theme", "dark"}}));
    theme().toggle();
    state::Container other;
    const auto watch = start(other);
    static_cast<ScriptedAuth&>(other.notifier(authNotifierProvider))
        .put(signedInWith({{"theme", "dark"}}, "8"));
    EXPECT_EQ(other.read(themeModeNotifierProvider), ThemeMode::dark);
}

} // namespace
} // namespace qv
