#include "core/ui/app_notification.h"
#include "core/ui/app_typography.h"
#include "core/ui/paint_util.h"
#include "core/ui/text_scale.h"
#include "core/ui/tween.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"
#include "ui_test_util.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPointer>
#include <QWidgetAction>
#include <gtest/gtest.h>

using namespace qv::ui;

namespace {

QList<ToastCard*> toasts(QWidget* window) {
    return window->findChildren<ToastCard*>();
}

// Lets deferred deletes run.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class NotificationTest : public ::testing::Test {
protected:
    qv::test::FakeTimeSource clock;
    QWidget window;
    void SetUp() override {
        window.resize(1024, 700);
        window.show();
    }
};

TEST(ToastPlacementTest, WideAndNarrowWindows) {
    struct Case {
        double width;
        bool wide;
        double left, boxWidth, cardWidth;
    } cases[] = {
        {1280, true, 900, 380, 348},
        {720, true, 340, 380, 348},
        {719, false, 0, 440, 408} /* box centred: (719-440)/2 */,
        {400, false, 0, 400, 368},
    };
    for (const Case& c : cases) {
        const ToastPlacement p = toastPlacement(c.width);
        EXPECT_EQ(p.wide, c.wide) << c.width;
        EXPECT_EQ(p.top, 16);
        EXPECT_EQ(p.width, c.boxWidth) << c.width;
        EXPECT_EQ(p.cardWidth, c.cardWidth) << c.width;
        if (c.wide)
            EXPECT_EQ(p.left + p.width, c.width) << "pinned to the right edge";
        else
            EXPECT_DOUBLE_EQ(p.left + p.width / 2, c.width / 2) << "centred";
    }
    EXPECT_EQ(toastPlacement(719).maxWidth, 440);
    EXPECT_EQ(toastPlacement(720).maxWidth, 380);
}

TEST_F(NotificationTest, ErrorAskedForTenSecondsLeavesAtFive) {
    AppNotification::error(&window, QStringLiteral("Upload failed"), {.durationMs = 10000});
    ASSERT_EQ(toasts(&window).size(), 1);
    ToastCard* toast = toasts(&window).first();
    EXPECT_EQ(toast->spec().title, QStringLiteral("Something went wrong"));
    clock.advance(4999);
    EXPECT_FALSE(toast->isDismissing());
    EXPECT_DOUBLE_EQ(toast->opacity(), 1.0);
    clock.advance(1);
    EXPECT_TRUE(toast->isDismissing());
    clock.advance(ToastCard::kExitMs + Tween::kFrameMs);
    settle();
    EXPECT_TRUE(toasts(&window).isEmpty());
}

TEST_F(NotificationTest, ToastSitsTopRightInWideWindowAndCentredInNarrow) {
    window.resize(720, 500);
    AppNotification::info(&window, QStringLiteral("Wide"));
    ToastCard* wide = toasts(&window).last();
    EXPECT_EQ(wide->geometry().right() + 1, 720);
    EXPECT_EQ(wide->width(), 380);
    EXPECT_EQ(wide->y(), 16);
    EXPECT_EQ(wide->cardRect().width(), 348);

    window.resize(719, 500);
    // The toast follows the window.
    EXPECT_EQ(wide->width(), 440);
    EXPECT_NEAR(wide->geometry().center().x(), 719 / 2.0, 1);
    EXPECT_EQ(wide->cardRect().width(), 408);
}

TEST_F(NotificationTest, DefaultTitlesAndActionRows) {
    EXPECT_EQ(AppNotification::successSpec("m", {}).title, QStringLiteral("Done"));
    EXPECT_EQ(AppNotification::infoSpec("m", {}).title, QStringLiteral("Heads up"));
    EXPECT_EQ(AppNotification::successSpec("m", {}).durationMs, 3000);
    EXPECT_EQ(AppNotification::infoSpec("m", {.durationMs = 8000}).durationMs, 8000);

    // A label without a handler, or a handler without a label, shows nothing.
    EXPECT_FALSE(AppNotification::successSpec("m", {.actionLabel = "Undo"}).action);
    EXPECT_FALSE(AppNotification::successSpec("m", {.onAction = [] {}}).action);
    const ToastSpec onlySecondary =
        AppNotification::warningSpec("m", {.title = "Mic",
                                           .durationMs = 6000,
                                           .secondaryActionLabel = "Later",
                                           .onSecondaryAction = [] {}});
    EXPECT_FALSE(onlySecondary.action);
    ASSERT_TRUE(onlySecondary.secondaryAction);
    EXPECT_EQ(onlySecondary.durationMs, 6000);
}

TEST_F(NotificationTest, ActionRunsItsHandlerThenDismisses) {
    int primary = 0, secondary = 0;
    AppNotification::warning(&window, QStringLiteral("Microphone lost"),
                             {.title = "Microphone",
                              .durationMs = 8000,
                              .actionLabel = "Retry",
                              .onAction = [&] { ++primary; },
                              .secondaryActionLabel = "Ignore",
                              .onSecondaryAction = [&] { ++secondary; }});
    ToastCard* toast = toasts(&window).last();
    clock.advance(300);
    ASSERT_FALSE(toast->actionRect().isEmpty());
    EXPECT_GT(toast->secondaryActionRect().left(), toast->actionRect().left());
    qv::test::click(toast, toast->actionRect().center());
    EXPECT_EQ(primary, 1);
    EXPECT_TRUE(toast->isDismissing());
    // Once leaving, taps do nothing.
    qv::test::click(toast, toast->secondaryActionRect().center());
    EXPECT_EQ(secondary, 0);
}

TEST_F(NotificationTest, TapDuringEntryLeavesFromCurrentOpacity) {
    AppNotification::success(&window, QStringLiteral("Copied"));
    ToastCard* toast = toasts(&window).last();
    clock.advance(Tween::kFrameMs * 3);
    const double during = toast->opacity();
    EXPECT_GT(during, 0.0);
    EXPECT_LT(during, 1.0);
    EXPECT_GT(toast->scale(), 0.96);
    qv::test::click(toast, toast->cardRect().center());
    EXPECT_TRUE(toast->isDismissing());
    clock.advance(Tween::kFrameMs);
    EXPECT_LT(toast->opacity(), during);
    clock.advance(ToastCard::kExitMs);
    settle();
    EXPECT_TRUE(toasts(&window).isEmpty());
}

TEST_F(NotificationTest, TwoToastsShareThePlaceAndLeaveOnTheirOwnTimers) {
    AppNotification::info(&window, QStringLiteral("first"), {.durationMs = 3000});
    clock.advance(1000);
    AppNotification::info(&window, QStringLiteral("second"), {.durationMs = 3000});
    const auto both = toasts(&window);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0]->geometry().topLeft(), both[1]->geometry().topLeft());
    clock.advance(2000 + ToastCard::kExitMs + Tween::kFrameMs);
    settle();
    ASSERT_EQ(toasts(&window).size(), 1);
    EXPECT_EQ(toasts(&window).first()->spec().message, QStringLiteral("second"));
    clock.advance(1000 + ToastCard::kExitMs + Tween::kFrameMs);
    settle();
    EXPECT_TRUE(toasts(&window).isEmpty());
}

TEST_F(NotificationTest, CloseButtonDismissesAndCardDrawsItsAccent) {
    window.show();
    AppNotification::error(&window, QStringLiteral("<b>not bold</b>"));
    ToastCard* toast = toasts(&window).last();
    clock.advance(ToastCard::kEnterMs + Tween::kFrameMs);
    // The accent tile is painted: some pixel near the tile's centre is red.
    const QImage img = qv::test::grab(toast);
    bool red = false;
    for (int x = 20; x < 60 && !red; ++x)
        for (int y = 16; y < 48 && !red; ++y) {
            const QColor c = img.pixelColor(x, y);
            red = c.red() > 180 && c.green() < 120 && c.blue() < 120;
        }
    EXPECT_TRUE(red);
    qv::test::click(toast, toast->closeButtonRect().center());
    EXPECT_TRUE(toast->isDismissing());
}

// Bands of controls (a bar across the top, a panel's title bar at the right)
// keep toasts off them: a toast that would lie over one starts below it; a
// band beside the toast's column does not move it.
TEST_F(NotificationTest, AToastLiesBelowEveryBandOfControlsItWouldCover) {
    window.resize(1280, 800);
    auto band = [&](QRect at) {
        auto* w = new QWidget(&window);
        w->setGeometry(at);
        w->show();
        keepToastsClearOf(w);
        return w;
    };
    band({0, 0, 1280, 56});
    QWidget* liveHeader = band({960, 62, 312, 66});
    band({0, 62, 320, 300}); // left of the toast's column
    AppNotification::error(&window, QStringLiteral("Transcription stopped."));
    ToastCard* toast = toasts(&window).last();
    EXPECT_EQ(toast->y(), 62 + 66 + 16);
    EXPECT_EQ(toast->geometry().right(), 1279);

    // A band that goes away gives its room back (the toast follows its window).
    liveHeader->hide();
    window.resize(1281, 800);
    EXPECT_EQ(toast->y(), 56 + 16);
    // A toast too wide for any column (a narrow window) keeps below them all.
    liveHeader->show();
    window.resize(700, 800);
    EXPECT_EQ(toast->y(), 62 + 300 + 16);
}

// A band with a stretch free of controls (the app bar's title) holds the
// toasts of its window in one row, all of the toast inside that stretch,
// whatever they say: words that need more lines than the band holds are cut
// to its lines there, never sent over the controls below.
TEST_F(NotificationTest, AToastSitsInTheDockedStretchWhateverItsLength) {
    window.resize(1280, 800);
    auto* bar = new QWidget(&window);
    bar->setGeometry(0, 0, 1280, 56);
    bar->show();
    keepToastsClearOf(bar);
    const QRect free(221, 0, 838, 56);
    dockToastsIn(bar, [free] { return free; });
    const QString longest = QStringLiteral(
        "The speech service could not be reached for two minutes, so transcription stopped. The "
        "transcript so far is kept. Press Start to go on. The speech service could not be "
        "reached for two minutes, so transcription stopped. The transcript so far is kept. "
        "Press Start to go on. The speech service could not be reached for two minutes.");
    struct Case {
        QString title, message;
        bool cut;
    } cases[] = {
        {{}, QStringLiteral("Saved."), false},
        {{},
         QStringLiteral("This video's file is missing, so it can't play on the projector. It may "
                        "have been moved or deleted: add it again on the Media tab."),
         false},
        {{}, longest, true},
        // Lines of its own (the files a song sync skipped).
        {QStringLiteral("5 files were skipped"),
         QStringLiteral("Amazing Grace.pro: not a song file\nBe Thou My Vision.pro: not a song "
                        "file\nCome Thou Fount.pro: not a song file\nand 2 more"),
         true},
        // A title too long for its room.
        {QStringLiteral("Couldn't start session because the speech service refused the "
                        "microphone's sample rate"),
         QStringLiteral("Saved."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        AppNotification::error(&window, c.message, {.title = c.title});
        ToastCard* toast = toasts(&window).last();
        EXPECT_TRUE(toast->isDocked());
        EXPECT_TRUE(free.contains(toast->geometry()))
            << toast->geometry().x() << "," << toast->geometry().y() << " "
            << toast->geometry().width() << "x" << toast->geometry().height();
        EXPECT_LE(std::abs(toast->geometry().center().x() - free.center().x()), 1);
        EXPECT_EQ(toast->rect(), toast->cardRect().toRect());
        EXPECT_EQ(toast->isCut(), c.cut);
        if (c.cut) {
            // What shows is where the words start, and says it goes on.
            const QString shown = toast->shownTitle() + u'\n' + toast->shownMessage();
            EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith(toast->spec().title.left(10))) << shown.toStdString();
            EXPECT_TRUE(toast->shownMessage().startsWith(c.message.left(4)))
                << toast->shownMessage().toStdString();
        } else {
            EXPECT_EQ(toast->shownMessage(), c.message);
        }
        toast->dismiss();
        clock.advance(ToastCard::kExitMs + Tween::kFrameMs);
        settle();
    }
}

// A cut toast shows its whole words below it while the pointer rests on it,
// in a box that takes no click, and waits for the reader: its time runs on,
// with a moment more, once the pointer has left.
TEST_F(NotificationTest, ACutToastShowsItsWholeWordsWhileThePointerRestsOnIt) {
    window.resize(1280, 800);
    auto* bar = new QWidget(&window);
    bar->setGeometry(0, 0, 1280, 56);
    bar->show();
    dockToastsIn(bar, [] { return QRect(221, 0, 838, 56); });
    const QString message = QStringLiteral(
        "The NDI runtime is not installed on this computer. Install the NDI Runtime (it comes "
        "with NDI Tools), then switch NDI on again. Looked for libndi.so.6, libndi.so.5, "
        "libndi.so in the system's library folders and in /opt/ndi/runtime/v6/lib, "
        "/opt/ndi/runtime/v5/lib, /usr/local/lib/ndi.");
    AppNotification::error(&window, message, {.title = QStringLiteral("NDI could not start")});
    ToastCard* toast = toasts(&window).last();
    ASSERT_TRUE(toast->isCut());
    const int duration = toast->spec().durationMs;
    auto enter = [&] {
        const QPointF at = toast->cardRect().center();
        QEnterEvent event(at, toast->mapTo(&window, at), toast->mapToGlobal(at));
        QCoreApplication::sendEvent(toast, &event);
    };
    auto leave = [&] {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(toast, &event);
    };

    clock.advance(1000);
    enter();
    EXPECT_FALSE(toast->wholeText()) << "not for a pointer passing by";
    clock.advance(ToastCard::kWholeWaitMs);
    QWidget* whole = toast->wholeText();
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->isVisible());
    EXPECT_TRUE(whole->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(whole->accessibleDescription(), message);
    EXPECT_EQ(whole->y(), toast->geometry().bottom() + 1 + 6);
    EXPECT_TRUE(window.rect().contains(whole->geometry()));
    // Tall enough for every line of it.
    const QSizeF words = measurePlainText(message, AppTypography::caption({.fontSize = 13}),
                                          whole->width() - 28, appTextScale());
    EXPECT_GE(whole->height(), words.height());

    clock.advance(duration);
    EXPECT_FALSE(toast->isDismissing()) << "kept while it is read";
    leave();
    settle();
    EXPECT_FALSE(toast->wholeText());
    clock.advance(duration - 1000 - 1);
    EXPECT_FALSE(toast->isDismissing()) << "the time it had left";
    clock.advance(1);
    EXPECT_TRUE(toast->isDismissing());

    // Closed while its words show, the box goes with it.
    AppNotification::lastingError(&window, message, QStringLiteral("NDI could not start"));
    ToastCard* lasting = toasts(&window).last();
    toast = lasting;
    enter();
    clock.advance(ToastCard::kWholeWaitMs);
    QPointer<QWidget> shown = lasting->wholeText();
    ASSERT_TRUE(shown);
    qv::test::click(lasting, lasting->closeButtonRect().center());
    settle();
    EXPECT_FALSE(shown);
    leave();
    EXPECT_TRUE(lasting->isDismissing());
}

// A popup menu is a window of its own above the console: a toast raised
// while one is open lies clear of it, where it can be read, and takes its
// usual place once the menu has closed.
TEST_F(NotificationTest, AToastRaisedFromAnOpenMenuLiesClearOfIt) {
    // Inside the test screen, so the menu opens where it is asked to.
    window.resize(780, 560);
    window.move(0, 0);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(560, 70, 24, 24);
    anchor->show();
    auto* menu = new QMenu(anchor);
    auto* content = new QWidget;
    content->setFixedSize(180, 200);
    auto* entry = new QWidgetAction(menu);
    entry->setDefaultWidget(content);
    menu->addAction(entry);
    menu->popup(anchor->mapToGlobal(QPoint(28, 0)));
    ASSERT_TRUE(qv::test::waitUntil([&] { return menu->isVisible(); }));
    ASSERT_EQ(QApplication::activePopupWidget(), menu);

    AppNotification::error(&window, QStringLiteral("NDI could not start."));
    ToastCard* toast = toasts(&window).last();
    const QRect onScreen(toast->mapToGlobal(QPoint(0, 0)), toast->size());
    EXPECT_FALSE(onScreen.intersects(menu->geometry()))
        << "toast " << onScreen.y() << "-" << onScreen.bottom() << ", menu " << menu->geometry().y()
        << "-" << menu->geometry().bottom();
    EXPECT_GE(onScreen.top(), menu->geometry().bottom());

    menu->close();
    EXPECT_TRUE(qv::test::waitUntil([&] { return toast->y() == 16; }));
}

// An error stays 5 s, or as long as it takes to read when it says more.
TEST_F(NotificationTest, ALongErrorStaysLongEnoughToRead) {
    const QString longer = QStringLiteral(
        "The NDI runtime is not installed on this computer. Install the NDI Runtime (it comes "
        "with NDI Tools), then switch NDI on again. Looked for libndi.so.6, libndi.so.5, "
        "libndi.so in the system's library folders.");
    AppNotification::error(&window, longer, {.title = QStringLiteral("NDI could not start")});
    ToastCard* toast = toasts(&window).last();
    EXPECT_GE(toast->spec().durationMs, 8000);
    clock.advance(8000);
    EXPECT_FALSE(toast->isDismissing()) << "still there to read after 8 s";
    clock.advance(toast->spec().durationMs - 8000);
    EXPECT_TRUE(toast->isDismissing());
    EXPECT_EQ(AppNotification::errorSpec(QStringLiteral("Upload failed"), {}).durationMs, 5000);
}

} // namespace
