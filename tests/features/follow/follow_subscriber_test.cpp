/*
 * Checks how a follower mirrors what a console sends over the session channel. The tests on
 * joining, dropped connections, a missing confirmation and a change of account let the subscriber
 * work through the fake realtime server and watch the requests it sends. The others hand it events
 * directly and then read the providers it writes to: verses, song, note, transcript, clock and
 * look. Each test calls settleStartup() before the subscriber is first read, and time moves by
 * advancing the fixture's clock.
 */
#include "follow_fixture.h"

#include "core/providers/font_scale.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/services/auth/auth_notifier.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/follow/follow_subscriber.h"
#include "features/presenter/presenter_layout.h"
#include "features/studio/state/studio_layout.h"
#include "features/transcription/transcription_timer.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using follow::FollowSubscriber;
namespace events = follow::events;

class FollowSubscriberTest : public FollowFixture {
protected:
    // Runs before the base fixture is torn down, so the subscriber is let go while the container
    // and the fake server it uses still exist.
    ~FollowSubscriberTest() override { container.invalidate(follow::followSubscriberProvider); }

    std::shared_ptr<FollowSubscriber> follow() {
        return container.read(follow::followSubscriberProvider);
    }
    // Goes past the socket and calls the handler directly, so expectations can follow at once
    // without waiting. The first call also creates the subscriber.
    void apply(const QString& event, const Json& data) { follow()->_onEvent({event, data}); }
    int frames() { return container.read(follow::followFrameRequestsProvider); }
    const verses::VersesState& live() { return container.read(verses::versesControllerProvider); }

    static Json verseJson(int verse) {
        return {{"book", "John"},
                {"chapter", 3},
                {"verse", verse},
                {"text", "For God"},
                {"version", "KJV"}};
    }
    // A complete state that is accepted as it stands. It holds no "song", "note" or "stamp", so a
    // test that leaves them out also tests their absence.
    static Json liveState(Json extra = Json::object()) {
        Json state = {{"verse", verseJson(16)}, {"word", nullptr},  {"wordPage", 0},
                      {"strongs", nullptr},     {"strongsPage", 0}, {"liveBg", "live"}};
        // Keys are replaced whole, not merged: an extra "verse" without "version" loses the "KJV"
        // of verseJson().
        for (const auto& [key, value] : extra.items())
            state[key] = value;
        return state;
    }
};

TEST_F(FollowSubscriberTest, AsksForStateAndPreferencesOnlyAfterTheSubscriptionIsConfirmed) {
    settleStartup();
    auto peer = peerClient();
    // The peer has to be on the channel before follow(), or it could miss the requests.
    auto received = joinAsPeer(*peer);
    // Drops the frames of the peer's own subscription, so that the order checked below holds only
    // the follower's.
    realtime.clearFrames();
    follow();
    ASSERT_TRUE(waitUntil([&] { return received->size() == 2; }));
    EXPECT_EQ((*received)[0].event, events::kRequestState);
    EXPECT_EQ((*received)[1].event, events::kRequestPrefs);
    EXPECT_EQ((*received)[0].data, Json::object());
    // On the wire: the subscription first, then the two requests.
    QStringList order;
    for (const RealtimeFrame& f : realtime.frames())
        order << f.event();
    EXPECT_EQ(order,
              (QStringList{"pusher:subscribe", events::kRequestState, events::kRequestPrefs}));
}

// A follower whose connection dropped missed what changed meanwhile: each
// time the server confirms the channel again it asks for the state and the
// preferences, as on joining.
TEST_F(FollowSubscriberTest, AfterItsConnectionComesBackItAsksAgain) {
    settleStartup();
    auto peer = peerClient();
    auto received = joinAsPeer(*peer);
    follow();
    ASSERT_TRUE(waitUntil([&] { return received->size() == 2; }));
    auto client = container.read(realtimeClientProvider).value();
    for (int drop = 1; drop <= 2; ++drop) {
        SCOPED_TRACE(drop);
        // Read again in each pass, because the drop must hit the connection that is open now and
        // not the one of the pass before.
        const QString socket = client->socketId().value_or(QString());
        realtime.drop(socket, FakeRealtimeServer::DropMode::Abort);
        ASSERT_TRUE(waitUntil([&] { return !client->isSubscribed(kSessionChannel); }));
        // The predicate never holds, so this waits the full 100 and gives a request sent too early
        // the chance to show up. The result is ignored on purpose.
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(received->size(), 2 * drop) << "nothing asked while away";
        // Both passes advance by the same delay, so the second drop is expected to wait no longer
        // than the first.
        time.advance(ReverbClient::reconnectDelayMs(1));
        // Two requests per confirmed subscription: after the first drop 2 * (1 + 1) = 4 in total,
        // after the second 6.
        ASSERT_TRUE(waitUntil([&] { return received->size() == 2 * (drop + 1); }));
        EXPECT_TRUE(client->isSubscribed(kSessionChannel));
        // The first 2 * drop entries belong to earlier subscriptions, so the new pair starts at
        // that index.
        EXPECT_EQ((*received)[2 * drop].event, events::kRequestState);
        EXPECT_EQ((*received)[2 * drop + 1].event, events::kRequestPrefs);
    }
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(received->size(), 6u) << "one request of each per subscription";
}

TEST_F(FollowSubscriberTest, WithoutAConfirmationItReportsAfterTenSecondsAndAsksNothing) {
    settleStartup();
    // The authorisation request is never answered, so the private channel cannot be confirmed
    // although the socket itself opens.
    service.on("POST", "/api/v1/broadcasting/auth", FakeResponse::json({}).hang());
    follow();
    ASSERT_TRUE(waitUntil([&] { return realtime.openConnections() == 1; }));
    // One step short of the limit: 9,999 must report nothing, and the single step below makes it
    // 10,000.
    time.advance(9'999);
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(reportCodes().contains("ws-005"));
    time.advance(1);
    ASSERT_TRUE(waitForReport("ws-005"));
    EXPECT_EQ(lastReport("ws-005").value("context", std::string()),
              "FollowSubscriber whenSubscribed");
    // Looked up on the server's side, as no peer has joined here to receive anything.
    EXPECT_TRUE(realtime.frames(events::kRequestState).isEmpty());
    EXPECT_TRUE(realtime.frames(events::kRequestPrefs).isEmpty());
}

TEST_F(FollowSubscriberTest, ALiveStateIsAppliedWholeOrNotAtAll) {
    settleStartup();
    apply(events::kLiveState,
          liveState({{"song", {{"text", "Amazing grace"}, {"title", "Hymn"}, {"alignment", "top"}}},
                     {"note", {{"plainText", "Welcome"}, {"delta", Json::array()}}}}));
    ASSERT_TRUE(live().liveVerse);
    EXPECT_EQ(live().liveVerse->displayRef(), "John 3:16 (KJV)");
    ASSERT_TRUE(container.read(follow::followerLiveSongProvider));
    EXPECT_EQ(container.read(follow::followerLiveSongProvider)->text, "Amazing grace");
    EXPECT_EQ(container.read(follow::followerLiveNoteProvider)->plainText, "Welcome");
    // Taken after the valid state, so that only frames forced by the refused ones would change it.
    const int framesBefore = frames();

    struct Case {
        const char* rule;
        Json extra;
    };
    // Each entry spoils one field and leaves the rest of the state valid, so a refusal can only
    // come from that field.
    const Case refused[] = {
        {"a page given as text", {{"wordPage", "2"}}},
        {"a negative page", {{"strongsPage", -1}}},
        {"a page beyond any entry", {{"wordPage", 1e300}}},
        {"a background that is not text", {{"liveBg", 3}}},
        {"a library image that is not text", {{"liveLibraryImage", {{"url", "x"}}}}},
        {"a verse number that is text", {{"verse", {{"book", "John"}, {"verse", "17"}}}}},
        {"a verse text that is a number", {{"verse", {{"book", "John"}, {"text", 5}}}}},
        {"a word field of the wrong kind", {{"word", {{"word", "grace"}, {"phonetic", 1}}}}},
        {"a tag without a text strongsId",
         {{"strongs", {{"entry", {{"id", "G5485"}}}, {"tag", {{"strongsId", 5485}}}}}}},
    };
    for (const Case& c : refused) {
        // Starts from verse 18 while 16 is shown: if a bad word or page were noticed only after
        // the verse was set, 18 would show up below.
        Json state = liveState(Json{{"verse", verseJson(18)}});
        state.update(c.extra);
        apply(events::kLiveState, state);
        EXPECT_EQ(live().liveVerse->verse, 16) << c.rule;
        // The refused states carry no "song", which in an accepted state clears it. The song still
        // being there shows that this part was not reached either.
        EXPECT_TRUE(container.read(follow::followerLiveSongProvider)) << c.rule;
    }
    EXPECT_EQ(frames(), framesBefore) << "a failed event forces no frame";
}

// Unlike a wrong type, an odd value of the right type does not fail the event: 2.9 becomes page 2,
// chapter 3.7 becomes 3, and "purple" gives the live background.
TEST_F(FollowSubscriberTest, NumbersAreTruncatedAndUnknownNamesFallBack) {
    settleStartup();
    apply(
        events::kLiveState,
        liveState({{"wordPage", 2.9},
                   {"liveBg", "purple"},
                   {"verse", {{"book", "John"}, {"chapter", 3.7}, {"verse", 3}, {"text", "range"}}},
                   {"word", {{"word", "grace"}, {"meanings", {1, {{"partOfSpeech", "noun"}}}}}}}));
    EXPECT_EQ(live().liveWordPage, 2);
    EXPECT_EQ(live().liveBg, verses::LiveBg::live);
    EXPECT_EQ(live().liveVerse->chapter, 3);
    EXPECT_EQ(live().liveVerse->displayRef(), "John 3:3") << "a range shows its first verse";
    ASSERT_TRUE(live().liveWord);
    // The list held a bare 1 and an object. The entry that is no object is skipped, and the word
    // itself is kept.
    EXPECT_EQ(live().liveWord->meanings.size(), 1);

    // Moves away from the default first. Otherwise a missing "liveBg" that left the old value
    // alone would look the same as one that resets it to live.
    verses().setLiveBg(verses::LiveBg::black);
    Json noBg = liveState();
    noBg.erase("liveBg");
    apply(events::kLiveState, noBg);
    EXPECT_EQ(live().liveBg, verses::LiveBg::live);
}

TEST_F(FollowSubscriberTest, AMalformedSongKeepsTheSongAndNoteButTheVersePartIsApplied) {
    settleStartup();
    apply(events::kLiveState,
          liveState({{"song", {{"text", "one"}}}, {"note", {{"plainText", "note one"}}}}));
    // The parts are taken in the order verse, song, note. The bad song stops the event after the
    // verse, so the valid "note two" is not reached.
    apply(events::kLiveState, liveState({{"verse", verseJson(17)},
                                         {"song", {{"text", 5}}},
                                         {"note", {{"plainText", "note two"}}}}));
    EXPECT_EQ(live().liveVerse->verse, 17);
    EXPECT_EQ(container.read(follow::followerLiveSongProvider)->text, "one");
    EXPECT_EQ(container.read(follow::followerLiveNoteProvider)->plainText, "note one");

    // A malformed note: the song is applied, the previous note stays.
    apply(events::kLiveState, liveState({{"song", {{"text", "two"}}}, {"note", {{"delta", 5}}}}));
    EXPECT_EQ(container.read(follow::followerLiveSongProvider)->text, "two");
    EXPECT_EQ(container.read(follow::followerLiveNoteProvider)->plainText, "note one");

    // Without "song", "note" or "strongs.tag": cleared.
    apply(events::kLiveState, liveState({{"strongs", {{"entry", {{"id", "G5485"}}}}}}));
    EXPECT_FALSE(container.read(follow::followerLiveSongProvider));
    EXPECT_FALSE(container.read(follow::followerLiveNoteProvider));
    // A strongs entry alone is not enough: without its tag nothing is shown, and the event still
    // counts as valid.
    EXPECT_FALSE(live().liveStrongs);
}

TEST_F(FollowSubscriberTest, TranscriptDetectionsAndTheSessionClockAreMirrored) {
    settleStartup();
    const int before = frames();
    apply(events::kTranscriptLine, {{"line", ""}});
    // An empty line and a line that is no text are passed over without failing the event, so both
    // still count towards the frames at the end.
    apply(events::kTranscriptLine, {{"line", 5}});
    EXPECT_TRUE(txState().transcriptLines.isEmpty());
    apply(events::kTranscriptLine, {{"line", "grace and peace"}});
    EXPECT_EQ(txState().transcriptLines, QStringList{"grace and peace"});
    apply(events::kDetection, {{"detection", {{"book", "John"}}}});
    apply(events::kDetection, {{"detection", "John"}});
    EXPECT_EQ(txState().detections.size(), 1u);

    auto& clock = container.notifier(transcription::transcriptionTimerProvider);
    apply(events::kSessionTimer, {{"startedAt", "2026-12-14T09:30:00.250"}});
    ASSERT_TRUE(clock.state());
    // The text carries no time zone and is taken as it reads, down to the milliseconds.
    EXPECT_EQ(clock.state()->time(), QTime(9, 30, 0, 250));
    apply(events::kSessionTimer, {{"startedAt", nullptr}});
    EXPECT_FALSE(clock.state());
    // The clock is already cleared here, so this shows that unreadable text sets no time.
    apply(events::kSessionTimer, {{"startedAt", "yesterday"}});
    EXPECT_FALSE(clock.state());
    apply(QStringLiteral("client-something-new"), Json::object());
    // Three lines, two detections, three clock events and the unknown one make nine.
    EXPECT_EQ(frames(), before + 9) << "every handled event, known or not, forces a frame";
}

TEST_F(FollowSubscriberTest, PreferencesAreAppliedInOrderWithoutEchoOrSave) {
    settleStartup();
    const auto layoutBefore = container.read(presenter::presenterLayoutProvider);
    Json verses = display_settings::DisplaySettings::defaults().toJson();
    // A colour unlike the default, so that the check below can tell an applied look from an
    // untouched one.
    verses["bgColor"] = 0xFF112233u;
    apply(events::kUserPrefs, {{"theme", "sepia"},
                               {"fontScale", 2},
                               {"panels", {{"colFlex", {1, 2}}}},
                               {"studio", {{"split", 0.4}, {"qaSplit", 0.6}}},
                               {"verses", verses}});
    // Values outside what is known do not stop the event: "sepia" gives dark, a scale of 2 is held
    // to 1.3, and two column widths leave the presenter layout as it was.
    EXPECT_EQ(container.read(themeModeNotifierProvider), ThemeMode::dark);
    EXPECT_DOUBLE_EQ(container.read(fontScaleProvider), 1.3);
    EXPECT_EQ(container.read(presenter::presenterLayoutProvider), layoutBefore);
    EXPECT_DOUBLE_EQ(container.read(studio::studioLayoutProvider).split, 0.4);
    EXPECT_EQ(container.read(display_settings::displaySettingsNotifierProvider).bgColor,
              0xFF112233u);

    apply(events::kUserPrefs, {{"theme", "light"}});
    // Light is also the starting point for the next event, whose "dark" proves that the theme is
    // applied before the bad "fontScale" is met.
    EXPECT_EQ(container.read(themeModeNotifierProvider), ThemeMode::light);

    // A "fontScale" that is no number stops the rest; bad "verses" only itself.
    apply(events::kUserPrefs,
          {{"theme", "dark"}, {"fontScale", "big"}, {"studio", {{"split", 0.5}}}});
    EXPECT_EQ(container.read(themeModeNotifierProvider), ThemeMode::dark);
    // Still 0.4 and not 0.5, because the studio part comes after the font scale and was never
    // reached.
    EXPECT_DOUBLE_EQ(container.read(studio::studioLayoutProvider).split, 0.4);
    apply(events::kUserPrefs, {{"studio", {{"split", "wide"}}}, {"verses", verses}});
    apply(events::kUserPrefs, {{"fontScale", 1.0}, {"verses", {{"bgColor", "red"}}}});
    // Down from 1.3: the scale was applied before the bad "verses" was met, and stays applied.
    EXPECT_DOUBLE_EQ(container.read(fontScaleProvider), 1.0);

    // Gives a delayed save the time to run before the requests are looked at.
    time.advance(2'000);
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(service.requests("PUT", "/api/v1/user/display-settings").empty());
    // Stricter than the missing request: no save was even scheduled, so the result does not hang
    // on how long a save is delayed.
    EXPECT_EQ(container.read(displaySettingsWriterProvider).scheduled, 0);
}

// Two consoles may answer one request, and a console back from a dropped
// connection sends what it had: a follower applies a live state, a session
// clock or a part of the look only when it is no older than what it holds of
// that kind.
TEST_F(FollowSubscriberTest, OnlyWhatIsNoOlderThanWhatItHoldsIsApplied) {
    settleStartup();
    auto stamp = [](qint64 counter, const char* device) {
        return Json{{"counter", counter}, {"device", device}};
    };
    auto& clock = container.notifier(transcription::transcriptionTimerProvider);
    auto& display = container.notifier(display_settings::displaySettingsNotifierProvider);
    const Json look = display.state().toJson();
    // One stamp serves both the theme and the verse settings. A null stamp leaves "stamps" out
    // altogether, like a device that stamps nothing.
    auto lookWith = [&](int size, const Json& stamped) {
        Json prefs = {{"theme", "dark"}, {"verses", look}};
        prefs["verses"]["verse"]["size"] = size;
        if (!stamped.is_null())
            prefs["stamps"] = {{"theme", stamped}, {"verses", stamped}};
        return prefs;
    };
    // An empty start becomes null, which stops the clock.
    auto timerAt = [](const QString& startedAt, const Json& stamped) {
        Json timer = {{"startedAt", startedAt.isEmpty() ? Json(nullptr) : Json(toStd(startedAt))}};
        if (!stamped.is_null())
            timer["stamp"] = stamped;
        return timer;
    };
    // The higher counter wins, and on a tie the device that sorts later. After (100, "b"), (100,
    // "a") is older, while the same (100, "b") is not older and is applied again. Counter 0 is
    // refused even before anything has been applied.
    const struct {
        const char* rule;
        qint64 counter;
        const char* device;
        bool applied;
    } steps[] = {
        {"what another device only loaded", 0, "z", false},
        {"the first change", 100, "b", true},
        {"an older one", 90, "c", false},
        {"as old, from a device that sorts first", 100, "a", false},
        {"the same again", 100, "b", true},
        {"a newer one", 120, "a", true},
        {"an older one from the device of the newest", 110, "a", false},
    };
    // Every step sends its own number, so what is shown tells which step it came from. The steps
    // use 2 to 8: step (100, "b") first shows 3, its repeat 6, and (120, "a") 7, which stays to
    // the end.
    int verse = 1;
    int shownVerse = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.rule);
        ++verse;
        // The same stamp goes out with the state, the look and the clock. Each kind compares it
        // only with what it holds itself, so all three must agree at each step.
        const Json stamped = stamp(step.counter, step.device);
        apply(events::kLiveState, liveState({{"verse", verseJson(verse)}, {"stamp", stamped}}));
        apply(events::kUserPrefs, lookWith(40 + verse, stamped));
        apply(events::kSessionTimer,
              timerAt(QStringLiteral("2026-12-14T09:%1:00.000").arg(verse, 2, 10, QChar(u'0')),
                      stamped));
        if (step.applied)
            shownVerse = verse;
        // Until a step is applied the verse and clock must be empty. The look is not checked here,
        // since it has defaults and is never empty.
        if (!shownVerse) {
            EXPECT_FALSE(live().liveVerse);
            EXPECT_FALSE(clock.state());
            continue;
        }
        ASSERT_TRUE(live().liveVerse);
        EXPECT_EQ(live().liveVerse->verse, shownVerse);
        EXPECT_EQ(display.state().verse.size, 40 + shownVerse);
        ASSERT_TRUE(clock.state());
        EXPECT_EQ(clock.state()->time().minute(), shownVerse);
    }

    // Each part of the look on its own: a newer theme beside older settings
    // of the verse (another console's operator toggled the theme only).
    ASSERT_EQ(container.read(themeModeNotifierProvider), ThemeMode::dark);
    Json themeOnly = lookWith(99, nullptr);
    themeOnly["theme"] = "light";
    // The theme's 130 beats the 120 held, while 0 for the verse settings does not. The size
    // therefore stays 40 + 7 = 47 and does not become 99.
    themeOnly["stamps"] = {{"theme", stamp(130, "b")}, {"verses", stamp(0, "b")}};
    apply(events::kUserPrefs, themeOnly);
    EXPECT_EQ(container.read(themeModeNotifierProvider), ThemeMode::light);
    EXPECT_EQ(display.state().verse.size, 40 + shownVerse) << "the older look of the verse";

    // A device that stamps nothing is followed as before.
    apply(events::kLiveState, liveState({{"verse", verseJson(30)}}));
    EXPECT_EQ(live().liveVerse->verse, 30);
    // This also turns the theme back to dark, which the last check of this test relies on.
    apply(events::kUserPrefs, lookWith(77, nullptr));
    EXPECT_EQ(display.state().verse.size, 77);
    apply(events::kSessionTimer, timerAt(QString(), nullptr));
    EXPECT_FALSE(clock.state());

    // A malformed stamp fails the event: nothing of it is applied.
    apply(events::kLiveState,
          liveState({{"verse", verseJson(31)}, {"stamp", {{"counter", "200"}, {"device", "a"}}}}));
    EXPECT_EQ(live().liveVerse->verse, 30);
    Json malformed = lookWith(88, stamp(200, "a"));
    malformed["theme"] = "light";
    // The device is missing from this stamp only. The theme's own stamp (200, "a") is complete and
    // new enough, yet its "light" must not be applied, so the stamps are checked before any part
    // is.
    malformed["stamps"]["verses"] = {{"counter", 200}};
    apply(events::kUserPrefs, malformed);
    EXPECT_EQ(display.state().verse.size, 77);
    EXPECT_EQ(container.read(themeModeNotifierProvider), ThemeMode::dark);
}

TEST_F(FollowSubscriberTest, FollowingSurvivesThisDevicesOwnSaveButNotAnotherAccount) {
    settleStartup();
    // Holding the pointer keeps the object alive after the container has let go of it, so
    // isDisposed() can still be asked.
    const auto first = follow();
    ASSERT_TRUE(first);
    EXPECT_EQ(follow(), first) << "a second read starts no second subscriber";
    // Waits until the subscriber has really joined, so the user record changes under a running
    // subscription.
    ASSERT_TRUE(realtime.waitForFrames(events::kRequestState, 1));

    // The answer to a preference save replaces the user record.
    Json record = userJson();
    record["display_settings"]["theme"] = "dark";
    // Same account with a new record: the subscriber must not be rebuilt, or each saved preference
    // would make it join and ask again.
    auth().replaceUser(User::fromJson(record));
    EXPECT_FALSE(first->isDisposed());
    EXPECT_EQ(follow(), first);

    auth().setState(AuthState::signedIn(User::fromJson(userJson("8", "other@example.org"))));
    // Checked before follow() is read again: the change of account itself ends the old subscriber,
    // not the next read.
    EXPECT_TRUE(first->isDisposed());
    const auto second = follow();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The channel name carries the account's id, here 8, which is why a subscriber cannot be
    // carried over to another account.
    EXPECT_EQ(second->channel(), "private-user.8.session");
}

} // namespace
} // namespace qv::test
