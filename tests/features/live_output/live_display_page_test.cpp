#include "features/live_output/live_display_page.h"

#include "core/services/wakelock/wakelock_manager.h"
#include "support/fake_time_source.h"
#include "support/recording_wake_lock.h"
#include "support/test_util.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {
namespace {

class LiveDisplayPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        WakelockManager::setPlatformForTests(lock);
        setTimeSource(&clock);
    }
    void TearDown() override {
        setTimeSource(nullptr);
        WakelockManager::setPlatformForTests(nullptr);
    }
    // Bright pixels in the band near the bottom where the hint's pill sits.
    static int hintPixels(const QImage& image) {
        int count = 0;
        for (int y = image.height() * 3 / 4; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() > 100)
                    ++count;
        return count;
    }
    static QImage shot(live_output::LiveDisplayPage& page) { return page.grab().toImage(); }

    std::shared_ptr<RecordingWakeLock> lock = std::make_shared<RecordingWakeLock>();
    FakeTimeSource clock;
};

TEST_F(LiveDisplayPageTest, HoldsTheWakeLockForItsLifetime) {
    auto first = std::make_unique<live_output::LiveDisplayPage>();
    auto second = std::make_unique<live_output::LiveDisplayPage>();
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 2; }));
    first.reset();
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 1; }));
    // One page gone does not end the other's hold.
    EXPECT_EQ(lock->calls, std::vector<bool>{true});
    second.reset();
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 0; }));
    EXPECT_EQ(lock->calls, (std::vector<bool>{true, false}));
}

TEST_F(LiveDisplayPageTest, WaitsOnBlackWithTheHintForFiveSeconds) {
    live_output::LiveDisplayPage page;
    page.resize(1920, 1080);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.isVisible() && page.width() == 1920; }));
    EXPECT_EQ(page.cursor().shape(), Qt::BlankCursor);
    QImage image = shot(page);
    image.save(qEnvironmentVariable("QV_SHOT_DIR", QStringLiteral("/tmp")) +
               QStringLiteral("/live_display_hint.png"));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(1914, 1074), QColor(Qt::black));
    // "Waiting for presenter…" in white at 40 %: grey on black, in the middle.
    int waiting = 0;
    for (int y = 500; y < 580; ++y)
        for (int x = 760; x < 1160; ++x) {
            const QColor c = image.pixelColor(x, y);
            EXPECT_LE(c.red(), 103);
            if (c.red() > 40)
                ++waiting;
        }
    EXPECT_GT(waiting, 100);
    EXPECT_TRUE(page.showHint());
    const int withHint = hintPixels(image);
    EXPECT_GT(withHint, 200);

    clock.advance(4999);
    EXPECT_TRUE(page.showHint());
    clock.advance(1);
    EXPECT_FALSE(page.showHint());
    page.repaint();
    EXPECT_EQ(hintPixels(shot(page)), 0);
}

// The box around the pixels brighter than the black page in a band.
QRect inkBox(const QImage& image, int top, int bottom) {
    QRect box;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).red() > 40)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The page is drawn in the window's pixels: a smaller window shows the same
// texts at the same sizes, the pill the same distance above the bottom.
TEST_F(LiveDisplayPageTest, TheTextsKeepTheirSizesInAnyWindow) {
    QRect waiting[2];
    QRect pill[2];
    const QSize sizes[2] = {QSize(1920, 1080), QSize(1280, 800)};
    for (int i = 0; i < 2; ++i) {
        live_output::LiveDisplayPage page;
        page.resize(sizes[i]);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return page.isVisible() && page.size() == sizes[i]; }));
        const QImage image = shot(page);
        const int h = sizes[i].height();
        waiting[i] = inkBox(image, h / 2 - 40, h / 2 + 40);
        pill[i] = inkBox(image, h - 100, h);
        const QRectF at = page.hintRect();
        EXPECT_DOUBLE_EQ(at.bottom(), h - 32.0);
        EXPECT_NEAR(at.center().x(), sizes[i].width() / 2.0, 0.5);
    }
    ASSERT_FALSE(waiting[0].isEmpty());
    ASSERT_FALSE(pill[0].isEmpty());
    // The waiting text is about 20 px tall and the hint's letters about 14.
    EXPECT_GE(waiting[0].height(), 12);
    EXPECT_EQ(waiting[1].size(), waiting[0].size());
    EXPECT_EQ(pill[1].size(), pill[0].size());
    EXPECT_EQ(sizes[0].height() - pill[0].bottom(), sizes[1].height() - pill[1].bottom());
}

TEST_F(LiveDisplayPageTest, ATapHidesTheHintAtOnceAndForGood) {
    live_output::LiveDisplayPage page;
    page.resize(960, 540);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.isVisible(); }));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &press);
    EXPECT_FALSE(page.showHint());
    EXPECT_EQ(hintPixels(shot(page)), 0);
    clock.advance(6000);
    EXPECT_FALSE(page.showHint());
    // The page never changes the window's size or mode.
    EXPECT_FALSE(page.isFullScreen());
    EXPECT_EQ(page.size(), QSize(960, 540));
}

} // namespace
} // namespace qv::test
