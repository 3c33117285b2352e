#include "core/ui/app_notification.h"
#include "core/ui/tween.h"
#include "support/fake_time_source.h"
#include "ui_test_util.h"

#include <QApplication>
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

} // namespace
