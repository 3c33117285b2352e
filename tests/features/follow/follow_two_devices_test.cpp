#include "follow_fixture.h"

#include "app/feature_list.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/preferences/display_settings_writer.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/follow/follow_publisher.h"
#include "features/follow/follow_stamps.h"
#include "features/follow/follow_subscriber.h"
#include "features/follow/user_prefs_publisher.h"
#include "features/media/video_intent.h"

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
        // B's connection may still be opening: its socket id comes with it.
        const std::shared_ptr<ReverbClient> clientB = other.read(realtimeClientProvider).value();
        ASSERT_TRUE(waitUntil([&] { return clientB->socketId().has_value(); }));
        followerSocket = *clientB->socketId();
        ASSERT_TRUE(waitUntil([&] {
            for (const RealtimeFrame& f : realtime.frames(events::kRequestPrefs))
                if (f.socketId == followerSocket)
                    return true;
            return false;
        }));
        // A has changed nothing of its look since it loaded it: the service
        // gave B the same, and A leaves the request unanswered.
        ASSERT_TRUE(delivered({container.read(realtimeClientProvider).value().get()}));
        EXPECT_FALSE(container.notifier(follow::userPrefsPublisherProvider).pending());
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

    void settleFrames() {
        waitUntil([] { return false; }, 150);
    }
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

// A range live on A shows on B with every verse and the range's heading.
TEST_F(FollowTwoDevicesTest, ARangeLiveOnAShowsOnBUnderTheRangesHeading) {
    startBoth();
    const QString text = QStringLiteral("5 Trust in the LORD with all thine heart\n"
                                        "6 In all thy ways acknowledge him");
    verses().setState(verses().state().copyWith(
        {.liveVerse = std::make_shared<const verses::VerseRef>(
             verses::VerseRef{"Proverbs", 3, 5, 6, text, QStringLiteral("KJV")})}));
    time.advance(100);
    ASSERT_TRUE(waitUntil(
        [&] { return other.read(verses::versesControllerProvider).liveVerse != nullptr; }));
    const verses::VerseRefPtr shown = other.read(verses::versesControllerProvider).liveVerse;
    EXPECT_EQ(shown->displayRef(), "Proverbs 3:5-6 (KJV)");
    EXPECT_EQ(shown->text, text);
}

// The presenting console restarts: it shows nothing live, and so does its
// follower once the console finds that no other one presents. The follower
// kept the verse of the console that had gone, also under a video sent live
// afterwards.
TEST_F(FollowTwoDevicesTest, AfterThePresentingConsoleRestartsTheFollowerShowsWhatItShows) {
    startBoth();
    setLiveVerse("Psalms", 23, 5, "Thou preparest a table before me");
    time.advance(100);
    ASSERT_TRUE(waitUntil([&] {
        auto v = other.read(verses::versesControllerProvider).liveVerse;
        return v && v->verse == 5;
    }));

    // Ended and started again: a new session of the same account, nothing live.
    publisher.reset();
    verses().setState(verses().state().copyWith({.clearLive = true}));
    container.invalidate(follow::followStampsProvider);
    realtime.clearFrames();
    publisher = std::make_unique<follow::FollowPublisher>(container);
    spawn(publisher->start());
    ASSERT_TRUE(waitUntil([&] { return publisher->wired(); }));
    ASSERT_TRUE(realtime.waitForFrames(events::kRequestState, 1));
    time.advance(follow::FollowPublisher::kPresenterAnswerMs);
    ASSERT_TRUE(waitUntil([&] {
        return other.read(verses::versesControllerProvider).liveVerse == nullptr;
    })) << "the follower kept the verse of the console that had gone";

    // A video sent live afterwards: the follower hears of it.
    verses().sendVideoToLive(QStringLiteral("/media/welcome.mp4"));
    time.advance(100);
    ASSERT_TRUE(
        waitUntil([&] { return other.read(follow::followerLiveVideoProvider).has_value(); }));
    EXPECT_EQ(*other.read(follow::followerLiveVideoProvider), QStringLiteral("welcome.mp4"));
    EXPECT_FALSE(other.read(follow::followerLiveSoundAloneProvider));

    // A file the outputs find to hold sound alone: the follower learns it
    // once they tell of it, as the same live state. Word of another file
    // changes nothing.
    container.notifier(media::soundAloneFileProvider).set(QStringLiteral("/media/other.mp4"));
    time.advance(100);
    verses().sendVideoToLive(QStringLiteral("/media/hymn.mp4"));
    time.advance(100);
    ASSERT_TRUE(waitUntil([&] {
        return other.read(follow::followerLiveVideoProvider) == QStringLiteral("hymn.mp4");
    }));
    EXPECT_FALSE(other.read(follow::followerLiveSoundAloneProvider));
    container.notifier(media::soundAloneFileProvider).set(QStringLiteral("/media/hymn.mp4"));
    time.advance(100);
    ASSERT_TRUE(waitUntil([&] { return other.read(follow::followerLiveSoundAloneProvider); }));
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
    EXPECT_EQ(keys, (std::vector<std::string>{"theme", "fontScale", "panels", "studio", "verses",
                                              "stamps"}));
    // Only the theme changed here: the other parts carry no change.
    const Json stamps = prefs["stamps"];
    EXPECT_GT(stamps["theme"]["counter"].get<qint64>(), 0);
    for (const char* part : {"fontScale", "panels", "studio", "verses"})
        EXPECT_EQ(stamps[part]["counter"], 0) << part;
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

// Two consoles of the account, A and B, have both sent something live and
// changed the look; A did both last. A device that joins and asks gets A's
// verse and look only, and B, back from a dropped connection, sends nothing of
// its old screen. Once B's operator sends something live again, B is the one.
TEST_F(FollowTwoDevicesTest, OfTwoConsolesOnlyTheOneThatChangedLastAnswersOrSendsAgain) {
    settleStartup();
    publisher = std::make_unique<follow::FollowPublisher>(container);
    spawn(publisher->start());
    auto consoleB = std::make_unique<follow::FollowPublisher>(other);
    spawn(consoleB->start());
    ASSERT_TRUE(waitUntil([&] { return publisher->wired() && consoleB->wired(); }));
    keep.push_back(container.listen(follow::userPrefsPublisherProvider, [](const auto&) {}));
    keep.push_back(other.listen(follow::userPrefsPublisherProvider, [](const auto&) {}));
    ASSERT_TRUE(waitUntil([&] {
        auto a = container.read(follow::userPrefsPublisherProvider);
        auto b = other.read(follow::userPrefsPublisherProvider);
        return a.hasValue() && a.value() && b.hasValue() && b.value();
    }));
    ASSERT_TRUE(realtime.waitForSubscriber(kSessionChannel, 2));
    const std::shared_ptr<ReverbClient> clientA = container.read(realtimeClientProvider).value();
    const QString socketA = clientA->socketId().value_or(QString());
    const std::shared_ptr<ReverbClient> clientB = other.read(realtimeClientProvider).value();
    // What each console asked on joining has reached the other and been dealt
    // with before anything goes live: a late request would be answered with
    // what is live by then.
    ASSERT_TRUE(waitUntil([&] { return realtime.frames(events::kRequestState).size() == 2; }));
    ASSERT_TRUE(delivered({clientA.get(), clientB.get()}));
    auto sentBy = [&](const QString& event, const QString& socket) {
        std::vector<Json> out;
        for (const RealtimeFrame& f : realtime.frames(event))
            if (f.socketId == socket)
                out.push_back(f.data());
        return out;
    };

    auto& versesB = other.notifier(verses::versesControllerProvider);
    versesB.setState(versesB.state().copyWith(
        {.liveVerse = std::make_shared<const verses::VerseRef>(verses::VerseRef{
             "Romans", 8, 28, std::nullopt, "And we know", QStringLiteral("KJV")})}));
    auto& lookB = other.notifier(display_settings::displaySettingsNotifierProvider);
    display_settings::DisplaySettings italicLeft = lookB.state();
    italicLeft.verse.italic = true;
    italicLeft.verse.textAlign = display_settings::TextAlign::left;
    lookB.update(italicLeft);
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 1));
    ASSERT_TRUE(realtime.waitForFrames(events::kUserPrefs, 1));

    setLiveVerse("John", 3, 16, "For God so loved the world");
    auto& lookA = container.notifier(display_settings::displaySettingsNotifierProvider);
    display_settings::DisplaySettings uprightRight = lookA.state();
    uprightRight.verse.italic = false;
    uprightRight.verse.textAlign = display_settings::TextAlign::right;
    lookA.update(uprightRight);
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 2));
    ASSERT_TRUE(realtime.waitForFrames(events::kUserPrefs, 2));
    ASSERT_EQ(sentBy(events::kLiveState, socketA).size(), 1u);
    settleFrames();

    // A device joins and asks.
    auto peer = peerClient();
    joinAsPeer(*peer);
    realtime.clearFrames();
    peer->emitEvent(kSessionChannel, events::kRequestState, Json::object());
    peer->emitEvent(kSessionChannel, events::kRequestPrefs, Json::object());
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 1));
    time.advance(100);
    ASSERT_TRUE(realtime.waitForFrames(events::kUserPrefs, 1));
    settleFrames();
    for (const RealtimeFrame& f : realtime.frames(events::kLiveState))
        EXPECT_EQ(f.socketId, socketA) << "B answered with its old verse";
    for (const RealtimeFrame& f : realtime.frames(events::kUserPrefs))
        EXPECT_EQ(f.socketId, socketA) << "B answered with its old look";
    ASSERT_EQ(realtime.frames(events::kLiveState).size(), 1);
    EXPECT_EQ(realtime.frames(events::kLiveState)[0].data()["verse"]["book"], "John");
    EXPECT_EQ(realtime.frames(events::kUserPrefs)[0].data()["verses"]["verse"]["textAlign"],
              "right");

    // B's connection drops and comes back.
    realtime.clearFrames();
    realtime.drop(clientB->socketId().value_or(QString()), FakeRealtimeServer::DropMode::Abort);
    ASSERT_TRUE(waitUntil([&] { return !clientB->isSubscribed(kSessionChannel); }));
    time.advance(ReverbClient::reconnectDelayMs(1));
    ASSERT_TRUE(waitUntil([&] { return clientB->isSubscribed(kSessionChannel); }));
    // B asks again as it joins again; A, which presents, answers (the session
    // timer ends its answer) before anything else is counted.
    ASSERT_TRUE(waitUntil([&] { return !sentBy(events::kSessionTimer, socketA).empty(); }));
    time.advance(100);
    settleFrames();
    const QString socketB = clientB->socketId().value_or(QString());
    EXPECT_TRUE(sentBy(events::kLiveState, socketB).empty()) << "B sent its old verse again";
    EXPECT_TRUE(sentBy(events::kUserPrefs, socketB).empty()) << "B sent its old look again";

    // B's operator sends a verse live: now B presents, and A no longer does.
    versesB.setState(versesB.state().copyWith(
        {.liveVerse = std::make_shared<const verses::VerseRef>(
             verses::VerseRef{"Romans", 8, 29, std::nullopt, "For whom", QStringLiteral("KJV")})}));
    time.advance(100);
    ASSERT_TRUE(waitUntil([&] { return sentBy(events::kLiveState, socketB).size() == 1; }));
    settleFrames();
    realtime.clearFrames();
    peer->emitEvent(kSessionChannel, events::kRequestState, Json::object());
    ASSERT_TRUE(realtime.waitForFrames(events::kLiveState, 1));
    settleFrames();
    ASSERT_EQ(realtime.frames(events::kLiveState).size(), 1);
    EXPECT_EQ(realtime.frames(events::kLiveState)[0].socketId, socketB);
    EXPECT_EQ(realtime.frames(events::kLiveState)[0].data()["verse"]["verse"], 29);
    consoleB.reset();
}

} // namespace
} // namespace qv::test
