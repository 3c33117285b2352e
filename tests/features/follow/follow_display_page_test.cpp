/*
 * Checks what a follower's display page shows and how it behaves in a window. Many tests change
 * the verses controller's state directly and then read the inputs that the page gave its display
 * screen; some also grab the page and look at pixels. The last two send live states from a second
 * client through the fake realtime server, so that they arrive by way of the follow subscriber.
 * Startup is settled before a page is made, and the page is destroyed before its subscriber and
 * the container.
 */
#include "follow_fixture.h"

#include "app/router_provider.h"
#include "core/services/wakelock/wakelock_manager.h"
#include "core/ui/theme_host.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/follow/follow_display_page.h"
#include "features/follow/follow_subscriber.h"
#include "features/live_output/display_screen.h"
#include "platform/router/router.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The program's one ThemeHost keeps the clock it was made with.
struct ThemeHostFirst {
    ThemeHostFirst() { ui::ThemeHost::instance(); }
};

// Bases are constructed in the order written, so ThemeHostFirst creates the host before any part
// of FollowFixture exists. With the two swapped, the host would be created after the fixture was
// set up and keep the clock in force then.
class FollowDisplayPageTest : private ThemeHostFirst, public FollowFixture {
protected:
    ~FollowDisplayPageTest() override {
        // This body runs ahead of the fixture's own teardown, so the container is still alive
        // here. The page goes first because it was built on the container; objects it left to
        // deleteLater() go next, and the subscriber is dropped once no page is there to use it.
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        container.invalidate(follow::followSubscriberProvider);
    }
    router::Router& router() { return *container.read(app::routerProvider); }
    void open() {
        settleStartup();
        page = std::make_unique<follow::FollowDisplayPage>(router(), container);
        page->resize(960, 540);
        page->show();
        // A failed ASSERT leaves open() alone, not the test that called it, which then carries on
        // with its own checks.
        ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
    }
    const live_output::DisplayScreenInputs& inputs() { return page->screen()->inputs(); }
    // Fields left out of the changes keep their value, so consecutive calls in a test build on
    // each other. The inputs are read straight after a call, without waiting, so the page has to
    // update within setState().
    void setLive(const verses::VersesState::Changes& changes) {
        verses().setState(verses().state().copyWith(changes));
    }

    std::unique_ptr<follow::FollowDisplayPage> page;
};

TEST_F(FollowDisplayPageTest, WaitsOnTheConfiguredBackgroundUntilSomethingIsLive) {
    open();
    EXPECT_TRUE(inputs().showPlaceholder);
    EXPECT_EQ(inputs().placeholder, "Waiting for the presenter to go live…");
    EXPECT_FALSE(inputs().backgroundOverride);
    EXPECT_FALSE(inputs().aspect16x9);
    EXPECT_FALSE(inputs().transparentForVideo);
    const QImage shot = page->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::black)) << "the settings' background colour";
}

TEST_F(FollowDisplayPageTest, BlackHidesTheVerseAndLiveShowsItAgain) {
    open();
    auto verse = std::make_shared<const verses::VerseRef>(
        verses::VerseRef{"John", 3, 16, std::nullopt, "For God so loved", std::nullopt});
    setLive({.liveVerse = verse});
    EXPECT_EQ(inputs().verse, verse);
    // The background alone changes: the verse stays in the controller's state and is held back
    // from the inputs, which is why the return to live further down finds it without setting it
    // again.
    setLive({.liveBg = verses::LiveBg::black});
    EXPECT_FALSE(inputs().verse);
    EXPECT_FALSE(inputs().showPlaceholder);
    EXPECT_EQ(inputs().backgroundOverride, QColor(Qt::black));
    setLive({.liveBg = verses::LiveBg::white});
    EXPECT_EQ(inputs().backgroundOverride, QColor(Qt::white));
    EXPECT_EQ(page->grab().toImage().pixelColor(2, 2), QColor(Qt::white));
    // The broom hides a live picture too; it stays live for when live comes back.
    const QString picture = QStringLiteral("https://cdn.example.org/a.jpg");
    setLive({.liveBg = verses::LiveBg::clear, .liveLibraryImage = picture});
    // Unlike black and white, clear sets no override colour, so the configured background shows
    // through.
    EXPECT_FALSE(inputs().backgroundOverride);
    EXPECT_FALSE(inputs().verse);
    EXPECT_FALSE(inputs().libraryImage);
    setLive({.liveBg = verses::LiveBg::live});
    EXPECT_EQ(inputs().verse, verse);
    EXPECT_EQ(inputs().libraryImage, picture);
}

TEST_F(FollowDisplayPageTest, AStrongsEntryWithAWordShowsTheEntryPageAndWordPageZero) {
    open();
    auto word = std::make_shared<const verses::WordEntry>(verses::WordEntry{"grace"});
    auto strongs = std::make_shared<const verses::StagedStrongs>(
        verses::StagedStrongs{verses::StrongsEntry{.id = "G5485"}, {"G5485"}});
    // The state keeps word page 3 while the entry is live; the page passes 0 to the screen in its
    // place.
    setLive({.liveWord = word, .liveWordPage = 3, .liveStrongs = strongs, .liveStrongsPage = 2});
    EXPECT_EQ(inputs().wordPage, 0);
    EXPECT_EQ(inputs().strongsPage, 2);
    // Leaving the entry out of the changes would keep it, so removing it takes a flag of its own.
    // The word page then returns to the stored 3, and the entry's page falls from 2 to 0.
    setLive({.clearLiveStrongs = true});
    EXPECT_EQ(inputs().wordPage, 3);
    EXPECT_EQ(inputs().strongsPage, 0);

    // The song does not come from the verses state but from a provider of its own, which the page
    // has to watch as well.
    container.notifier(follow::followerLiveSongProvider)
        .set(display_settings::LiveSong{QStringLiteral("Amazing grace")});
    ASSERT_TRUE(inputs().song);
    EXPECT_EQ(inputs().song->text, "Amazing grace");
}

TEST_F(FollowDisplayPageTest, WhileShownItTitlesTheWindowAndHoldsTheWakeLock) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("QuorVantis"));
    settleStartup();
    // The window is the parent and would delete the page; deleting it by hand further down is
    // fine, since a QWidget takes itself off its parent's list.
    auto* shown = new follow::FollowDisplayPage(router(), container, &window);
    window.resize(800, 450);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 1; }));
    EXPECT_EQ(window.windowTitle(), "QuorVantis LIVE");
    EXPECT_EQ(window.focusWidget(), shown) << "Escape works at once";
    shown->hide();
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 0; }));
    EXPECT_EQ(window.windowTitle(), "QuorVantis");
    shown->show();
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 1; }));
    // The page is destroyed while visible, without a hide() first, and has to give up its wake
    // lock on this path too.
    delete shown;
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 0; }));
}

TEST_F(FollowDisplayPageTest, EscapeGoesToTheConsoleAndComingBackStartsNoSecondSubscriber) {
    open();
    const auto subscriber = container.read(follow::followSubscriberProvider);
    ASSERT_TRUE(subscriber);
    // Wait for the first request, so that the count of 1 at the end can only be exceeded by a
    // request from the second page.
    ASSERT_TRUE(realtime.waitForFrames(follow::events::kRequestState, 1));
    // The last argument marks the press as an auto-repeat, so a held Escape key has to work like a
    // first press. sendEvent() delivers it before returning, and the location can be checked at
    // once.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(page.get(), &escape);
    EXPECT_EQ(router().location(), "/presenter");

    // Reset first: plain assignment would build the second page while the first one still exists.
    page.reset();
    page = std::make_unique<follow::FollowDisplayPage>(router(), container);
    page->show();
    EXPECT_EQ(container.read(follow::followSubscriberProvider), subscriber);
    // The condition is never met, so this just lets 200 ms pass with events running, time for an
    // unwanted second request to arrive.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(realtime.frames(follow::events::kRequestState).size(), 1);
    EXPECT_EQ(realtime.subscribers(kSessionChannel).size(), 1);
}

// A background video shows on a follower as its poster frame across the
// whole screen, as the cast windows play the video: it was a small still in
// the middle of black.
TEST_F(FollowDisplayPageTest, ABackgroundVideoShowsItsPosterAcrossTheWholeScreen) {
    QTemporaryDir dir;
    const QString poster = dir.filePath(QStringLiteral("poster.png"));
    QImage still(640, 360, QImage::Format_ARGB32);
    still.fill(QColor(0x20, 0xC0, 0x40));
    ASSERT_TRUE(still.save(poster));
    auto& look = container.notifier(display_settings::displaySettingsNotifierProvider);
    display_settings::DisplaySettings settings = look.state();
    settings.bgMode = display_settings::BackgroundMode::video;
    // No file is written at this path; the poster alone exists, so the colours seen can come from
    // nothing but the still.
    settings.bgVideoPath = dir.filePath(QStringLiteral("loop.mp4"));
    settings.bgVideoPosterPath = poster;
    // No dimming keeps the poster's green exact for the comparison, and the black background makes
    // any uncovered spot differ from it.
    settings.bgVideoDimPct = 0;
    settings.bgColor = 0xFF000000;
    look.applyRemote(settings);
    open();
    // For a 960 by 540 grab the points are (0,0), (959,0), (0,539), (959,539) and (479,107). The
    // 640 by 360 still has the same 16:9 shape, so scaled by 1.5 it covers them all; at its own
    // size in the middle it would miss the corners.
    const auto corners = [&] {
        const QImage shot = page->grab().toImage();
        const int w = shot.width() - 1;
        const int h = shot.height() - 1;
        return std::vector<QColor>{shot.pixelColor(0, 0), shot.pixelColor(w, 0),
                                   shot.pixelColor(0, h), shot.pixelColor(w, h),
                                   shot.pixelColor(w / 2, h / 5)};
    };
    // The poster may take a while to appear, so the grab is repeated until the five points match
    // or the time runs out.
    const bool whole = waitUntil(
        [&] {
            for (const QColor& c : corners())
                if (c != QColor(0x20, 0xC0, 0x40))
                    return false;
            return true;
        },
        20000);
    QStringList seen;
    for (const QColor& c : corners())
        seen << c.name();
    EXPECT_TRUE(whole) << "corners and top middle: " << seen.join(u' ').toStdString();
}

// While the presenter plays a video, which a follower cannot show, the
// follower says so instead of waiting for something to go live; a live
// state without the video key (an older presenter) reads as before.
TEST_F(FollowDisplayPageTest, AVideoLiveOnThePresenterIsToldInWords) {
    open();
    // The request shows that the subscriber is on the channel, so the state sent next can reach
    // it.
    ASSERT_TRUE(realtime.waitForFrames(follow::events::kRequestState, 1));
    auto peer = peerClient();
    joinAsPeer(*peer);
    Json state = {{"verse", nullptr},   {"word", nullptr},  {"wordPage", 0},
                  {"strongs", nullptr}, {"strongsPage", 0}, {"liveBg", "live"}};
    Json withVideo = state;
    withVideo["liveVideo"] = {{"name", "welcome.mp4"}};
    peer->emitEvent(kSessionChannel, follow::events::kLiveState, withVideo);
    ASSERT_TRUE(waitUntil([&] {
        return inputs().placeholder == QStringLiteral("A video is playing on the projector");
    }));
    EXPECT_TRUE(inputs().showPlaceholder);
    EXPECT_EQ(container.read(follow::followerLiveVideoProvider), QStringLiteral("welcome.mp4"));
    // The key is absent here rather than null, and that has to remove the video kept from the
    // state before.
    peer->emitEvent(kSessionChannel, follow::events::kLiveState, state);
    ASSERT_TRUE(waitUntil([&] {
        return inputs().placeholder == QStringLiteral("Waiting for the presenter to go live…");
    }));
    EXPECT_FALSE(container.read(follow::followerLiveVideoProvider));
}

// A live file of sound alone shows no picture on the presenter's outputs,
// which show the background alone: so does the follower, with no words over
// it. It said that a video was playing on the projector. A later state with
// a real video says so again.
TEST_F(FollowDisplayPageTest, SoundAloneLiveOnThePresenterShowsTheBackgroundAlone) {
    open();
    ASSERT_TRUE(realtime.waitForFrames(follow::events::kRequestState, 1));
    auto peer = peerClient();
    joinAsPeer(*peer);
    Json state = {{"verse", nullptr},   {"word", nullptr},  {"wordPage", 0},
                  {"strongs", nullptr}, {"strongsPage", 0}, {"liveBg", "live"}};
    Json sound = state;
    sound["liveVideo"] = {{"name", "hymn.mp4"}, {"soundAlone", true}};
    peer->emitEvent(kSessionChannel, follow::events::kLiveState, sound);
    // Wait for the flag itself, since a missing placeholder alone would not tell that the state
    // has arrived.
    ASSERT_TRUE(waitUntil([&] { return container.read(follow::followerLiveSoundAloneProvider); }));
    EXPECT_FALSE(inputs().showPlaceholder);
    const QImage shot = page->grab().toImage();
    const QColor background = shot.pixelColor(2, 2);
    // Counts the sampled pixels that differ from the one near the corner. Each second pixel in
    // both directions is enough to meet the strokes of a line of text: 480 by 270 samples for a
    // 960 by 540 grab.
    int other = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            other += shot.pixelColor(x, y) != background;
    EXPECT_EQ(other, 0) << "nothing but the background on the follower";

    Json video = state;
    // Without the soundAlone key the file counts as a real video, so the flag has to go back to
    // false.
    video["liveVideo"] = {{"name", "welcome.mp4"}};
    peer->emitEvent(kSessionChannel, follow::events::kLiveState, video);
    ASSERT_TRUE(waitUntil([&] { return inputs().showPlaceholder; }));
    EXPECT_EQ(inputs().placeholder, QStringLiteral("A video is playing on the projector"));
    EXPECT_FALSE(container.read(follow::followerLiveSoundAloneProvider));

    // A "soundAlone" that is not true or false spoils the whole state.
    Json wrong = state;
    wrong["liveVideo"] = {{"name", "hymn.mp4"}, {"soundAlone", "yes"}};
    peer->emitEvent(kSessionChannel, follow::events::kLiveState, wrong);
    // The good state follows at once. The flag is false since the welcome video, so a subscriber
    // that stopped at the malformed state would leave it there and the wait would fail.
    peer->emitEvent(kSessionChannel, follow::events::kLiveState, sound);
    ASSERT_TRUE(waitUntil([&] { return container.read(follow::followerLiveSoundAloneProvider); }));
    EXPECT_EQ(container.read(follow::followerLiveVideoProvider), QStringLiteral("hymn.mp4"));
}

} // namespace
} // namespace qv::test
