#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/frame_scheduler.h"
#include "features/live_output/render_capture_service.h"
#include "screen_fixture.h"
#include "support/fake_time_source.h"

#include <QPainter>
#include <cstring>
#include <stdexcept>

namespace qv::test {
namespace {

using live_output::CaptureFrame;
using live_output::DisplayScreenInputs;
using live_output::ManualFrameScheduler;
using live_output::RenderCaptureService;

// A surface that draws the live screen in the given settings, as the capture
// surface does, and can change its pixels on demand.
class ScreenTarget : public live_output::CaptureTarget {
public:
    ScreenTarget(live_output::DisplayScreenPainter& painter, display_settings::DisplaySettings s)
        : painter_(painter), settings_(std::move(s)) {
        inputs_.transparentForVideo = true;
    }
    QSize logicalSize() const override { return {1920, 1080}; }
    void renderInto(QPainter& p) override {
        ++renders;
        painter_.paint(p, QRectF(0, 0, 1920, 1080), inputs_, settings_);
    }
    quint64 contentVersion() const override { return version; }

    int renders = 0;
    quint64 version = 1;

private:
    live_output::DisplayScreenPainter& painter_;
    display_settings::DisplaySettings settings_;
    DisplayScreenInputs inputs_;
};

std::vector<QString> g_lines;
void captureLine(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_lines.push_back(message);
}

class RenderCaptureServiceTest : public ScreenFixture {
protected:
    RenderCaptureServiceTest() {
        setTimeSource(&clock);
        g_lines.clear();
        previous_ = qInstallMessageHandler(captureLine);
        service.acquireSurface().mount(&target);
    }
    ~RenderCaptureServiceTest() override {
        qInstallMessageHandler(previous_);
        setTimeSource(nullptr);
    }
    // Draws a frame and lets the spawned capture pass run.
    int pump() { return frames->pumpFrame(); }
    live_output::RenderCaptureSubscription subscribeCounting() {
        return service.subscribe([this](const CaptureFrame& f) {
            delivered.push_back(f);
            deliveredAt.push_back(clock.nowMs());
        });
    }

    FakeTimeSource clock;
    std::shared_ptr<ManualFrameScheduler> frames = std::make_shared<ManualFrameScheduler>();
    RenderCaptureService service{frames};
    ScreenTarget target{*painter, solid(0xFFFF0000)};
    std::vector<CaptureFrame> delivered;
    std::vector<qint64> deliveredAt;
    QtMessageHandler previous_ = nullptr;
};

TEST_F(RenderCaptureServiceTest, ARedScreenArrivesAsPackedRgbaWithATransparentRim) {
    auto sub = subscribeCounting();
    ASSERT_EQ(pump(), 1);
    ASSERT_EQ(delivered.size(), 1u);
    const CaptureFrame& f = delivered[0];
    EXPECT_EQ(f.width, 1920);
    EXPECT_EQ(f.height, 1080);
    ASSERT_EQ(f.rgba.size(), 8'294'400);
    auto px = [&](int x, int y) {
        const auto* p = reinterpret_cast<const uchar*>(f.rgba.constData()) + (y * 1920 + x) * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(px(960, 540), (std::array<int, 4>{0xFF, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(px(5, 540)[3], 0);
    EXPECT_EQ(px(960, 1075)[3], 0);
    // A half-covered corner pixel keeps its colour: the alpha is straight.
    const auto corner = px(12, 12);
    EXPECT_GT(corner[3], 0);
    EXPECT_LT(corner[3], 255);
    EXPECT_GE(corner[0], 250);
}

TEST_F(RenderCaptureServiceTest, NothingHappensBeforeAnybodySubscribes) {
    service.markDirty(QStringLiteral("ndi"));
    EXPECT_EQ(frames->waiting(), 0);
    EXPECT_FALSE(service.safetyTimerActive());
    EXPECT_FALSE(service.metricsTimerActive());
    EXPECT_EQ(clock.activeTimers(), 0);
    service.markDirty(QStringLiteral("elsewhere"));
    EXPECT_EQ(frames->waiting(), 0);

    // The first subscriber asks for a capture, which waits for a frame.
    auto sub = subscribeCounting();
    EXPECT_TRUE(service.safetyTimerActive());
    EXPECT_TRUE(service.metricsTimerActive());
    EXPECT_TRUE(service.passScheduled());
    EXPECT_TRUE(delivered.empty());
    pump();
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(RenderCaptureServiceTest, RequestsRightAfterACaptureWaitOutThe67Ms) {
    auto sub = subscribeCounting();
    pump();
    ASSERT_EQ(delivered.size(), 1u);
    const qint64 ended = clock.nowMs();
    for (int i = 0; i < 3; ++i) {
        clock.advance(10);
        target.version++;
        service.markDirty(QStringLiteral("ndi"));
        EXPECT_TRUE(service.throttleTimerActive(QStringLiteral("ndi")));
        EXPECT_EQ(frames->waiting(), 0);
    }
    clock.advance(36); // 66 ms after the end of the capture
    EXPECT_EQ(frames->waiting(), 0);
    clock.advance(1);
    EXPECT_FALSE(service.throttleTimerActive(QStringLiteral("ndi")));
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(pump(), 0);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(deliveredAt[1] - ended, 67);
}

// The 67 ms are counted on the steady clock: the wall clock set back or
// forward between two captures changes nothing.
TEST_F(RenderCaptureServiceTest, AChangeOfTheWallClockNeitherStallsNorBurstsCaptures) {
    auto sub = subscribeCounting();
    pump();
    ASSERT_EQ(delivered.size(), 1u);
    for (const qint64 shift : {qint64(-3'600'000), qint64(7'200'000)}) {
        SCOPED_TRACE(shift);
        const size_t before = delivered.size();
        const qint64 ended = clock.steadyMs();
        clock.shiftWallClock(shift);
        clock.advance(10);
        target.version++;
        service.markDirty(QStringLiteral("ndi"));
        EXPECT_TRUE(service.throttleTimerActive(QStringLiteral("ndi")));
        EXPECT_EQ(frames->waiting(), 0);
        clock.advance(56);
        EXPECT_EQ(frames->waiting(), 0);
        clock.advance(1);
        EXPECT_EQ(pump(), 1);
        ASSERT_EQ(delivered.size(), before + 1);
        EXPECT_EQ(clock.steadyMs() - ended, 67);
    }
}

// The capture just taken shows the old content: a live change is not held
// behind it, and the capture it gets also serves a repaint waiting out the
// 67 ms.
TEST_F(RenderCaptureServiceTest, ALiveChangeRightAfterACaptureIsCapturedInTheNextFrame) {
    using Change = RenderCaptureService::Change;
    auto sub = subscribeCounting();
    pump();
    ASSERT_EQ(delivered.size(), 1u);
    clock.advance(10);
    target.version++;
    service.markDirty(QStringLiteral("ndi"), Change::live);
    EXPECT_FALSE(service.throttleTimerActive(QStringLiteral("ndi")));
    EXPECT_EQ(pump(), 1);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(target.renders, 2);

    clock.advance(5);
    service.markDirty(QStringLiteral("ndi"));
    EXPECT_TRUE(service.throttleTimerActive(QStringLiteral("ndi")));
    EXPECT_EQ(frames->waiting(), 0);
    clock.advance(5);
    target.version++;
    service.markDirty(QStringLiteral("ndi"), Change::live);
    EXPECT_FALSE(service.throttleTimerActive(QStringLiteral("ndi")));
    EXPECT_EQ(pump(), 1);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(deliveredAt[2] - deliveredAt[0], 20);
    clock.advance(500);
    EXPECT_EQ(pump(), 0);
    EXPECT_EQ(delivered.size(), 3u);
}

// A live change during a capture gets its capture in the next frame; a repaint
// then waits out the 67 ms (ARequestDuringACaptureGivesExactlyOneMore).
TEST_F(RenderCaptureServiceTest, ALiveChangeDuringACaptureIsCapturedInTheNextFrame) {
    int calls = 0;
    auto sub = service.subscribe([&](const CaptureFrame&) {
        if (++calls == 1) {
            target.version++;
            service.markDirty(QStringLiteral("ndi"), RenderCaptureService::Change::live);
            service.markDirty(QStringLiteral("ndi"));
        }
    });
    pump();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(service.throttleTimerActive(QStringLiteral("ndi")));
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(target.renders, 2);
    clock.advance(500);
    EXPECT_EQ(pump(), 0);
    EXPECT_EQ(calls, 2);
}

TEST_F(RenderCaptureServiceTest, ARequestDuringACaptureGivesExactlyOneMore) {
    int calls = 0;
    auto sub = service.subscribe([&](const CaptureFrame&) {
        if (++calls == 1) {
            // The screen changes while the first frame is being handed out.
            target.version++;
            service.markDirty(QStringLiteral("ndi"));
            service.markDirty(QStringLiteral("ndi"));
        }
    });
    pump();
    EXPECT_EQ(calls, 1);
    // The pending request meets the 67 ms rule at the end of the capture.
    EXPECT_TRUE(service.throttleTimerActive(QStringLiteral("ndi")));
    clock.advance(67);
    pump();
    EXPECT_EQ(calls, 2);
    clock.advance(500);
    pump();
    EXPECT_EQ(calls, 2);
}

TEST_F(RenderCaptureServiceTest, OneFrameBufferGoesToEverySubscriberAndAThrowDoesNotStopIt) {
    std::vector<const char*> seen;
    auto first = service.subscribe([&](const CaptureFrame& f) {
        seen.push_back(f.rgba.constData());
        throw std::runtime_error("pump broke");
    });
    auto second =
        service.subscribe([&](const CaptureFrame& f) { seen.push_back(f.rgba.constData()); });
    pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], seen[1]);
    ASSERT_FALSE(g_lines.empty());
    EXPECT_TRUE(
        g_lines[0].startsWith(QStringLiteral("[render-capture] ndi subscriber threw: pump broke")))
        << g_lines[0].toStdString();
    // A throwing subscriber is no failed capture.
    EXPECT_EQ(service.metrics(QStringLiteral("ndi")).captures, 1);
}

TEST_F(RenderCaptureServiceTest, AnUnchangedScreenIsSentAgainEveryTwoSecondsWithoutRedrawing) {
    auto sub = subscribeCounting();
    pump();
    ASSERT_EQ(target.renders, 1);
    clock.advance(2000);
    pump();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(target.renders, 1);
    EXPECT_EQ(delivered[1].rgba.constData(), delivered[0].rgba.constData());
    // A changed screen is drawn again.
    target.version++;
    clock.advance(2000);
    pump();
    EXPECT_EQ(target.renders, 2);
    // The safety tick adds no second pass while one waits for its frame.
    clock.advance(2000);
    clock.advance(2000);
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(delivered.size(), 4u);
}

TEST_F(RenderCaptureServiceTest, AFrameASubscriberKeepsIsNeverDrawnOver) {
    // NDI and the cast windows may hold a frame after their callback.
    auto sub = subscribeCounting();
    pump();
    const QByteArray first = delivered[0].rgba;
    const QByteArray copy(first.constData(), first.size());
    for (int i = 0; i < 4; ++i) {
        target.version++;
        clock.advance(100);
        service.markDirty(QStringLiteral("ndi"));
        pump();
    }
    ASSERT_EQ(delivered.size(), 5u);
    EXPECT_EQ(first, copy);
    EXPECT_EQ(delivered[0].rgba.constData(), first.constData());
    // Frames nobody keeps any more lend their buffers to later ones.
    delivered.clear();
    const QByteArray kept = first;
    for (int i = 0; i < 3; ++i) {
        target.version++;
        clock.advance(100);
        service.markDirty(QStringLiteral("ndi"));
        pump();
        EXPECT_EQ(delivered.back().rgba.size(), 8'294'400);
    }
    EXPECT_EQ(kept, copy);
}

// A target that draws its frames itself and notes what it was told.
class StraightTarget : public live_output::CaptureTarget {
public:
    explicit StraightTarget(char fill) : fill_(fill) {}
    QSize logicalSize() const override { return {4, 2}; }
    void renderInto(QPainter&) override { ADD_FAILURE() << "drawn whole"; }
    quint64 contentVersion() const override { return version; }
    bool renderStraight(live_output::StraightFrame& frame) override {
        told.emplace_back(frame.slot, frame.kept);
        std::memset(frame.pixels, fill_, 4 * 2 * 4);
        return true;
    }

    quint64 version = 1;
    std::vector<std::pair<int, bool>> told;

private:
    char fill_;
};

TEST_F(RenderCaptureServiceTest, ABufferIsKeptOnlyForTheTargetThatDrewItLast) {
    StraightTarget a('a'), b('b');
    service.acquireSurface().mount(&a);
    int frames = 0;
    QByteArray held;
    auto sub = service.subscribe([&](const CaptureFrame& f) {
        ++frames;
        EXPECT_EQ(f.rgba, QByteArray(32, f.rgba.at(0)));
        held = f.rgba;
    });
    const auto next = [&](StraightTarget& t) {
        t.version++;
        clock.advance(100);
        service.markDirty(QStringLiteral("ndi"));
        pump();
    };
    pump();
    next(a);
    next(a);
    next(a);
    ASSERT_EQ(a.told.size(), 4u);
    // Both buffers are new at first; later each comes back to its drawer.
    EXPECT_EQ(a.told[0], std::make_pair(1, false));
    EXPECT_EQ(a.told[1], std::make_pair(0, false));
    EXPECT_EQ(a.told[2], std::make_pair(1, true));
    EXPECT_EQ(a.told[3], std::make_pair(0, true));

    // Another target draws over one buffer: neither knows what the other left.
    service.acquireSurface().mount(&b);
    next(b);
    EXPECT_EQ(b.told.back(), std::make_pair(1, false));
    service.acquireSurface().mount(&a);
    next(a);
    EXPECT_EQ(a.told.back(), std::make_pair(0, true));
    next(a);
    EXPECT_EQ(a.told.back(), std::make_pair(1, false));

    // A buffer a subscriber still holds is not handed back at all.
    const QByteArray keep = held;
    next(a);
    next(a);
    EXPECT_EQ(keep, QByteArray(32, 'a'));
    EXPECT_EQ(frames, 9);
    EXPECT_FALSE(a.told.back().second);
}

TEST_F(RenderCaptureServiceTest, CancellingTwiceRemovesOnceAndTheLastOneStopsAllTimers) {
    auto a = subscribeCounting();
    auto b = subscribeCounting();
    pump();
    b.cancel();
    b.cancel();
    EXPECT_TRUE(b.cancelled());
    EXPECT_EQ(service.subscriberCount(), 1);
    clock.advance(10);
    service.markDirty(QStringLiteral("ndi"));
    EXPECT_TRUE(service.throttleTimerActive(QStringLiteral("ndi")));
    const int running = clock.activeTimers();
    a.cancel();
    EXPECT_FALSE(service.throttleTimerActive(QStringLiteral("ndi")));
    EXPECT_FALSE(service.safetyTimerActive());
    EXPECT_FALSE(service.metricsTimerActive());
    // Throttle, safety and metrics timers: all three gone.
    EXPECT_EQ(clock.activeTimers(), running - 3);
    const size_t before = delivered.size();
    clock.advance(5000);
    pump();
    EXPECT_EQ(delivered.size(), before);
}

TEST_F(RenderCaptureServiceTest, TheMetricsLineEveryTenSeconds) {
    RenderCaptureService::Metrics m{149, 1043, 19};
    EXPECT_EQ(
        RenderCaptureService::metricsLine(QStringLiteral("ndi"), m),
        QStringLiteral("[render-capture] ndi fps=14.9 captures=149 toByteData avg=7ms max=19ms"));
    // Halves round up.
    EXPECT_TRUE(RenderCaptureService::metricsLine(QStringLiteral("ndi"), {2, 3, 2})
                    .contains(QStringLiteral("avg=2ms")));
    auto sub = subscribeCounting();
    service.setMetricsForTests(QStringLiteral("ndi"), m);
    g_lines.clear();
    clock.advance(10000);
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(
        g_lines.back(),
        QStringLiteral("[render-capture] ndi fps=14.9 captures=149 toByteData avg=7ms max=19ms"));
    EXPECT_EQ(service.metrics(QStringLiteral("ndi")).captures, 0);
    EXPECT_EQ(service.metrics(QStringLiteral("ndi")).toByteDataTotalMs, 0);
    EXPECT_EQ(service.metrics(QStringLiteral("ndi")).toByteDataMaxMs, 0);
    // A window without captures logs nothing.
    g_lines.clear();
    clock.advance(10000);
    EXPECT_TRUE(g_lines.empty());
}

TEST_F(RenderCaptureServiceTest, AnUnmountedSurfaceGivesNoFrameAndNoLogLine) {
    service.acquireSurface().unmount(&target);
    auto sub = subscribeCounting();
    pump();
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(g_lines.empty());
    // The failed attempt still starts the 67 ms rule.
    service.markDirty(QStringLiteral("ndi"));
    EXPECT_TRUE(service.throttleTimerActive(QStringLiteral("ndi")));
}

} // namespace
} // namespace qv::test
