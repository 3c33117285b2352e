/*
 * Checks the live output as a real widget and the schedulers that run its post-frame callbacks.
 * The widget reads its settings from the notifier in the fixture's container, so changing the
 * notifier must show in the next grab. The scheduler test records numbers in the order things
 * happen and compares the whole sequence.
 */
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/display_screen.h"
#include "features/live_output/frame_scheduler.h"
#include "screen_fixture.h"
#include "support/test_util.h"

#include <QApplication>
#include <QWidget>

namespace qv::test {
namespace {

using DisplayScreenWidgetTest = ScreenFixture;

TEST_F(DisplayScreenWidgetTest, DrawsItsInputsAndFollowsTheDisplaySettings) {
    live_output::DisplayScreen screen(container);
    screen.resize(480, 270);
    live_output::DisplayScreenInputs in;
    in.aspect16x9 = true;
    in.verse = verse();
    screen.setInputs(in);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.isVisible(); }));
    QImage shot = screen.grab().toImage();
    keep(shot, QStringLiteral("widget_verse"));
    // The factory look: black box, white verse, in a 10 px margin.
    EXPECT_EQ(shot.pixelColor(240, 14), QColor(Qt::black));
    EXPECT_GT(pixelsUnlike(shot, Qt::black, QRect(20, 20, 440, 230)), 200);

    auto blue = display_settings::DisplaySettings::defaults();
    blue.bgColor = 0xFF0000FF;
    container.notifier(display_settings::displaySettingsNotifierProvider).applyRemote(blue);
    // No event loop turn comes in between: the widget must have taken the new settings by the time
    // applyRemote returns.
    EXPECT_EQ(screen.settings().bgColor, 0xFF0000FFu);
    shot = screen.grab().toImage();
    EXPECT_EQ(shot.pixelColor(240, 14), QColor(Qt::blue));
}

TEST(FrameSchedulerTest, CallbacksRunTogetherOnTheNextTurnOfTheLoop) {
    live_output::EventLoopFrameScheduler frames;
    std::vector<int> ran;
    frames.addPostFrameCallback([&] {
        ran.push_back(1);
        // Registered during a frame: the frame after it.
        frames.addPostFrameCallback([&] { ran.push_back(3); });
    });
    frames.addPostFrameCallback([&] { ran.push_back(2); });
    // Adding a callback must never run it on the spot.
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(waitUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    // Right after the event that asked, ahead of what the loop had waiting:
    // the console's queued calls and its widgets' repaints after the change.
    ran.clear();
    QWidget console;
    console.resize(200, 100);
    console.show();
    ASSERT_TRUE(waitUntil([&] { return console.isVisible(); }));
    struct PaintProbe : QObject {
        std::vector<int>* ran = nullptr;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ran->push_back(5);
            // Returning false lets the paint event go on to the widget, so the probe only records
            // it.
            return false;
        }
    } probe;
    probe.ran = &ran;
    console.installEventFilter(&probe);
    // Queued, so that the callback is registered from inside an event. Call 4 is already waiting
    // by then, and 1 must still overtake it, while 2 shows that the running event finishes first.
    QMetaObject::invokeMethod(
        &console,
        [&] {
            ran.push_back(0);
            console.update();
            frames.addPostFrameCallback([&] { ran.push_back(1); });
            ran.push_back(2);
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &console, [&] { ran.push_back(4); }, Qt::QueuedConnection);
    // At least 5, since the window system may cause further repaints.
    ASSERT_TRUE(waitUntil([&] { return ran.size() >= 5; }));
    EXPECT_EQ(ran, (std::vector<int>{0, 2, 1, 4, 5}));

    live_output::ManualFrameScheduler manual;
    int count = 0;
    manual.addPostFrameCallback([&] { ++count; });
    // Turning the event loop must not run a manual frame; only pumpFrame does, and it returns how
    // many callbacks it ran.
    QApplication::processEvents();
    EXPECT_EQ(count, 0);
    EXPECT_EQ(manual.pumpFrame(), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(manual.pumpFrame(), 0);
}

} // namespace
} // namespace qv::test
