/*
 * Checks two promises of the live display page: the screen is kept awake while at least one page
 * exists, and the picture stays black outside the canvas. The first is read from a recording wake
 * lock put in place of the platform's, the second from the pixels of a grabbed image.
 */
#include "features/presenter/live_display_page.h"

#include "core/services/wakelock/wakelock_manager.h"
#include "core/ui/virtual_canvas.h"
#include "support/recording_wake_lock.h"
#include "support/test_util.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {
namespace {

class LiveDisplayPageTest : public ::testing::Test {
protected:
    // The manager's platform is shared by the whole process, so TearDown takes the recorder out
    // again and later tests do not write into it.
    void SetUp() override { WakelockManager::setPlatformForTests(lock); }
    void TearDown() override { WakelockManager::setPlatformForTests(nullptr); }
    std::shared_ptr<RecordingWakeLock> lock = std::make_shared<RecordingWakeLock>();
};

TEST_F(LiveDisplayPageTest, HoldsTheWakeLockForItsLifetime) {
    auto first = std::make_unique<presenter::LiveDisplayPage>();
    auto second = std::make_unique<presenter::LiveDisplayPage>();
    // The holds are taken and released with a delay, so each count is waited for instead of read
    // at once.
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 2; }));
    first.reset();
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 1; }));
    // One page gone does not end the other's hold.
    EXPECT_EQ(lock->calls, std::vector<bool>{true});
    second.reset();
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 0; }));
    // Two pages and two releases reach the platform as one true and one false: only the first hold
    // and the last release are passed on.
    EXPECT_EQ(lock->calls, (std::vector<bool>{true, false}));
}

TEST_F(LiveDisplayPageTest, DrawsABlackScreenWithItsNoticeInTheCanvas) {
    // A box wider than 16:9: the canvas is centred with black bars beside it.
    presenter::LiveDisplayPage page;
    page.resize(1200, 540);
    page.show();
    // The canvas widget covers the whole page, bars included. The 16:9 picture is placed inside
    // it.
    ASSERT_TRUE(waitUntil([&] { return page.canvas()->width() == 1200; }));
    const QImage image = page.grab().toImage();
    ASSERT_EQ(image.size(), QSize(1200, 540));
    for (QPoint corner : {QPoint(0, 0), QPoint(1199, 0), QPoint(0, 539), QPoint(1199, 539)})
        EXPECT_EQ(image.pixelColor(corner), QColor(Qt::black)) << corner.x() << "," << corner.y();
    // 540 px of height gives a picture 960 px wide at half scale, which leaves a bar of 120 px on
    // each side.
    const ui::CanvasPlacement placed = ui::VirtualCanvas::placeInBox(QSizeF(1200, 540));
    EXPECT_DOUBLE_EQ(placed.scale, 0.5);
    // The notice is drawn in white around the middle of the canvas, nowhere
    // in the bars.
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() > 200)
                (x >= placed.offset.x() && x < placed.offset.x() + placed.size.width() ? inside
                                                                                       : outside)++;
    // A loose lower bound, because the exact number of bright pixels depends on the font.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

} // namespace
} // namespace qv::test
