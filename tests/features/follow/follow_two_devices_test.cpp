#include "follow_fixture.h"

#include "app/feature_list.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/preferences/display_settings_writer.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/follow/follow_publisher.h"
#include "features/follow/follow_subscriber.h"
#include "features/follow/user_prefs_publisher.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

namespace events = follow::events;

// Device A is the fixture's container (it presents); device B a second one
// of the same account, with preferences of its own, that follows.
class FollowTwoDevicesTest : public FollowFixture {
protected:
    FollowTwoDevicesTest() {
        // The owners of the preference bundle's places, as in the program:
        // without them a save sends each place's declared default ("verses"
        // is an empty object) and the answer resets A's look to the defaults.
        app::programFeatures();
        other.overrideWith(apiClientProvider, apiOverride);
        other.overrideWith(authServiceProvider, authServiceOverride);
        other.overrideWith(googleAuthServiceProvider, googleOverride);
        other.overrideWith(preferencesProvider, otherPrefsOverride);
        other.overrideWith(transcription::permissionServiceProvider, permissionOverride);
        other.overrideWith(transcription::audioRecorderFactoryProvider, recorderOverride);
        other.overrideWith(bibles::localBibleVersionsProvider, noLocalVersions);
        other.read(authNotifierProvider);
        EXPECT_TRUE(waitUntil([&] { return other.read(authNotifierProvider).initialized; }));
        other.notifier(authNotifierProvider)
            .setState(AuthState::signedIn(User::fromJson(userJson())));
    }
    ~FollowTwoDevicesTest() override {
        publisher.reset();
        other.invalidate(follow::followSubscriberProvider);
        other.invalidate(transcription::transcriptionControllerProvider);
    }

    // A presents with the console's publisher; both run the preference
    // publisher, as every signed-in shell does; B follows.
    void startBoth() {
        settleStartup();
        publisher = std::make_unique<follow::FollowPublisher>(container);
        spawn(publisher->start());
        ASSERT_TRUE(realtime.waitForSubscriber(kSessionChannel));
        ASSERT_TRUE(waitUntil([&] { return publisher->wired(); }));
        keep.push_back(container.listen(follow::userPrefsPublisherProvider, [](const auto&) {}));
        keep.push_back(other.listen(follow::userPrefsPublisherProvider, [](const auto&) {}));
        ASSERT_TRUE(waitUntil([&] {
            auto a = container.read(follow::userPrefsPublisherProvider);
            auto b = other.read(follow::userPrefsPublisherProvider);
            return a.hasValue() && a.value() && b.hasValue() && b.value();
        }));
        other.read(follow::followSubscriberProvider);
        ASSERT_TRUE(realtime.waitForFrames(events::kRequestPrefs, 1));
        followerSocket = realtime.frames(events::kRequestPrefs)[0].socketId;
        // A answers the preferences after its 100 ms.
        ASSERT_TRUE(waitUntil(
            [&] { return container.notifier(follow::userPrefsPublisherProvider).pending(); }));
        time.advance(100);
        ASSERT_TRUE(realtime.waitForFrames(events::kUserPrefs, 1));
    }
    // What B sent other than joining and asking.
    QStringList sentByFollower() const {
        QStringList out;
        for (const RealtimeFrame& f : realtime.frames())
            if (f.socketId == followerSocket && f.event() != "pusher:subscribe" &&
                f.event() != events::kRequestState && f.event() != events::kRequestPrefs)
                out << f.event();
        return out;
    }
    QStringList followerSocketFrames() const {
        QStringList out;
        for (const RealtimeFrame& f : realtime.frames())
            if (f.socketId == followerSocket)
                out << f.event();
        return out;
    }

    std::shared_ptr<Preferences> otherPrefs = std::make_shared<MemoryPreferences>();
    state::Provider<std::shared_ptr<Preferences>> otherPrefsOverride{
        "otherPrefs", [this](state::Ref&) { return otherPrefs; }};
    std::unique_ptr<follow::FollowPublisher> publisher;
    std::vector<state::Subscription> keep;
    QString followerSocket;
    state::Container other;
};

TEST_F(FollowTwoDevicesTest, AVerseSentLiveOnAShowsOnBAndBSendsNothingBack) {
    startBoth();
    setLiveVerse("John", 3, 16, "For God so loved the world");
    time.advance(100);
    ASSERT_TRUE(waitUntil([&] {
        auto v = other.read(verses::versesControllerProvider).liveVerse;
        return v && v->verse == 16;
    }));
    EXPECT_EQ(other.read(verses::versesControllerProvider).liveVerse->displayRef(),
              "John 3:16 (KJV)");
    time.advance(1'000);
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(sentByFollower().isEmpty()) << sentByFollower().join(",").toStdString();
    EXPECT_EQ(other.read(displaySettingsWriterProvider).scheduled, 0);
    EXPECT_TRUE(service.requests("PUT", "/api/v1/user/display-settings").empty());
}

TEST_F(FollowTwoDevicesTest, AThemeChangeOnAReachesBAsOneFiveKeyEventWithoutEchoOrSave) {
    startBoth();
    realtime.clearFrames();
    ASSERT_EQ(other.read(themeModeNotifierProvider), ThemeMode::light);
    container.notifier(themeModeNotifierProvider).toggle();
    time.advance(99);
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(realtime.frames(events::kUserPrefs).isEmpty());
    time.advance(1);
    ASSERT_TRUE(realtime.waitForFrames(events::kUserPrefs, 1));
    std::vector<std::string> keys;
    const Json prefs = realtime.frames(events::kUserPrefs)[0].data();
    for (const auto& [key, value] : prefs.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"theme", "fontScale", "panels", "studio", "verses"}));
    ASSERT_TRUE(
        waitUntil([&] { return other.read(themeModeNotifierProvider) == ThemeMode::dark; }));

    // A saves its own change once; B neither echoes nor saves.
    time.advance(1'000);
    ASSERT_TRUE(waitUntil(
        [&] { return service.requests("PUT", "/api/v1/user/display-settings").size() == 1; }));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(realtime.frames(events::kUserPrefs).size(), 1);
    EXPECT_TRUE(followerSocketFrames().isEmpty()) << followerSocketFrames().join(",").toStdString();
    EXPECT_EQ(other.read(displaySettingsWriterProvider).scheduled, 0);
}

// A save brings a new user record while the 100 ms emit is still pending: the
// emit survives it, and A stays subscribed once. Four saves, four arrivals.
TEST_F(FollowTwoDevicesTest, EverySavedChangeReachesBThoughTheSaveReplacesTheUserRecord) {
    startBoth();
    realtime.clearFrames();
    auto& display = container.notifier(display_settings::displaySettingsNotifierProvider);
    const int records = int(service.requests("PUT", "/api/v1/user/display-settings").size());
    for (const double size : {80.0, 100.0, 120.0, 140.0}) {
        SCOPED_TRACE(size);
        display_settings::DisplaySettings next = display.state();
        next.verse.size = size;
        display.update(next);
        // What the dialog's Save does: the bundle goes out at once and the
        // answer replaces A's user record before the 100 ms are up.
        const Json* recordBefore = container.read(authNotifierProvider).user->displaySettings.get();
        run(display.flushNow());
        ASSERT_NE(container.read(authNotifierProvider).user->displaySettings.get(), recordBefore);
        // The answer carries what was sent: A keeps its new look.
        ASSERT_EQ(display.state().verse.size, size);
        ASSERT_TRUE(container.notifier(follow::userPrefsPublisherProvider).pending());
        time.advance(100);
        ASSERT_TRUE(waitUntil([&] {
            return other.read(display_settings::displaySettingsNotifierProvider).verse.size == size;
        }));
    }
    EXPECT_EQ(int(service.requests("PUT", "/api/v1/user/display-settings").size()), records + 4);
    EXPECT_EQ(realtime.frames(events::kUserPrefs).size(), 4);
    // Nobody subscribed again: no run of the publisher was restarted.
    EXPECT_TRUE(realtime.frames(QStringLiteral("pusher:subscribe")).isEmpty());
}

// B saves a change of its own; before the answer comes back, A's new look
// arrives and B shows it. The answer carries B's bundle as it was sent, with
// the older look: it must not take back what B shows.
TEST_F(FollowTwoDevicesTest, AnAnswerToBsOwnEarlierSaveDoesNotUndoTheLookAppliedFromA) {
    startBoth();
    service.on("PUT", "/api/v1/user/display-settings", [](const RecordedRequest& request) {
        Json user = userJson();
        user["display_settings"] = request.json();
        return FakeResponse::json({{"user", user}}).holdBody();
    });
    const double before = other.read(display_settings::displaySettingsNotifierProvider).verse.size;
    other.notifier(themeModeNotifierProvider).toggle();
    time.advance(500);
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));

    auto& display = container.notifier(display_settings::displaySettingsNotifierProvider);
    display_settings::DisplaySettings next = display.state();
    next.verse.size = before + 20;
    display.update(next);
    time.advance(100);
    ASSERT_TRUE(waitUntil([&] {
        return other.read(display_settings::displaySettingsNotifierProvider).verse.size ==
               before + 20;
    }));

    const Json* recordBefore = other.read(authNotifierProvider).user->displaySettings.get();
    ASSERT_TRUE(service.releaseHeld());
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(other.read(display_settings::displaySettingsNotifierProvider).verse.size,
              before + 20);
    EXPECT_EQ(other.read(authNotifierProvider).user->displaySettings.get(), recordBefore);
}

} // namespace
} // namespace qv::test
