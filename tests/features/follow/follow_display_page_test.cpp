#include "follow_fixture.h"

#include "app/router_provider.h"
#include "core/services/wakelock/wakelock_manager.h"
#include "core/ui/theme_host.h"
#include "features/follow/follow_display_page.h"
#include "features/follow/follow_subscriber.h"
#include "features/live_output/display_screen.h"
#include "platform/router/router.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The program's one ThemeHost keeps the clock it was made with.
struct ThemeHostFirst {
    ThemeHostFirst() { ui::ThemeHost::instance(); }
};

class FollowDisplayPageTest : private ThemeHostFirst, public FollowFixture {
protected:
    ~FollowDisplayPageTest() override {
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
        ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
    }
    const live_output::DisplayScreenInputs& inputs() { return page->screen()->inputs(); }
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
    setLive({.liveWord = word, .liveWordPage = 3, .liveStrongs = strongs, .liveStrongsPage = 2});
    EXPECT_EQ(inputs().wordPage, 0);
    EXPECT_EQ(inputs().strongsPage, 2);
    setLive({.clearLiveStrongs = true});
    EXPECT_EQ(inputs().wordPage, 3);
    EXPECT_EQ(inputs().strongsPage, 0);

    container.notifier(follow::followerLiveSongProvider)
        .set(display_settings::LiveSong{QStringLiteral("Amazing grace")});
    ASSERT_TRUE(inputs().song);
    EXPECT_EQ(inputs().song->text, "Amazing grace");
}

TEST_F(FollowDisplayPageTest, WhileShownItTitlesTheWindowAndHoldsTheWakeLock) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("QuorVantis"));
    settleStartup();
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
    delete shown;
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 0; }));
}

TEST_F(FollowDisplayPageTest, EscapeGoesToTheConsoleAndComingBackStartsNoSecondSubscriber) {
    open();
    const auto subscriber = container.read(follow::followSubscriberProvider);
    ASSERT_TRUE(subscriber);
    ASSERT_TRUE(realtime.waitForFrames(follow::events::kRequestState, 1));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(page.get(), &escape);
    EXPECT_EQ(router().location(), "/presenter");

    page.reset();
    page = std::make_unique<follow::FollowDisplayPage>(router(), container);
    page->show();
    EXPECT_EQ(container.read(follow::followSubscriberProvider), subscriber);
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(realtime.frames(follow::events::kRequestState).size(), 1);
    EXPECT_EQ(realtime.subscribers(kSessionChannel).size(), 1);
}

} // namespace
} // namespace qv::test
