// How far apart the projector and NDI show a live video, from the pictures
// themselves: a cast window and the NDI output's video feeder play a clip whose
// every frame shows its number (the window starting it half a second after
// NDI, as a previewed video reaches the cast windows), each picture the window
// paints is read back from what its paint left, each frame NDI would send is
// read from the composed bytes, and for every picture NDI sent the time until
// the window showed it or a later one is taken. Counters: the largest, the
// 95th percentile and the mean of those times in ms; the target is 100 ms at
// most. The busy variant keeps the event loop as the console does during a
// service (a stream of queued work, 4 ms pieces with a short pause after
// every fifth), where a window that
// waited for the loop's turn for updates painted well behind NDI.
#include "features/casting/ndi_video_feeder.h"
#include "features/media/video_intent.h"
#include "platform/cast_host/cast_video.h"
#include "platform/cast_host/cast_window.h"
#include "support/busy_event_loop.h"
#include "support/numbered_clip.h"
#include "support/painted_frames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>

namespace {

using namespace qv;

constexpr int kClipSeconds = 30;

// Runs the event loop until the condition holds or the time is up.
bool spinUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// The number a composed 1920 by 1080 NDI frame shows.
int sentNumber(const QByteArray& rgba) {
    std::array<int, test::kClipNumberBits> light{};
    const int y = int(test::kClipBitY * 1080);
    for (int bit = 0; bit < test::kClipNumberBits; ++bit) {
        const int x = int(test::clipBitX(bit) * 1920);
        const auto* px = reinterpret_cast<const uchar*>(rgba.constData()) + (y * 1920 + x) * 4;
        light[size_t(bit)] = qGray(px[0], px[1], px[2]);
    }
    return test::clipFrameNumber(light);
}

void BM_ProjectorAndNdiVideoApart(benchmark::State& state) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        state.SkipWithError("ffmpeg makes the clip");
        return;
    }
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("numbered.mp4"));
    if (!test::makeNumberedClip(clip, kClipSeconds, 30, QColor(0x30, 0x60, 0xA0))) {
        state.SkipWithError("the clip could not be made");
        return;
    }
    const bool busy = state.range(0) != 0;
    std::vector<double> gaps;
    for (auto _ : state) {
        test::ClipTimeline sent;
        test::ClipTimeline painted;
        const auto note = [](test::ClipTimeline& timeline, int number) {
            if (number >= 0 && (timeline.empty() || timeline.back().second != number))
                timeline.emplace_back(test::steadyNs(), number);
        };
        casting::NdiVideoFeeder feeder;
        const QByteArray screen(qsizetype(1920) * 1080 * 4, '\0');
        feeder.onPicture = [&] { note(sent, sentNumber(feeder.compose(screen, 1920, 1080))); };
        feeder.sync(media::VideoIntent{clip, false, 0});
        cast_host::CastWindow window(QStringLiteral("bench"), QGuiApplication::primaryScreen());
        window.resize(1280, 720);
        window.show();
        test::PaintedFrames recorder(&window, [&](qint64, const QImage& pixels) {
            note(painted, test::clipFrameNumber(
                              pixels, cast_host::letterbox(QSize(1920, 1080), pixels.rect())));
        });
        test::BusyEventLoop load;
        if (busy)
            load.start();
        spinUntil([] { return false; }, 500);
        window.startVideo(clip, false, 0);
        const bool sampled = spinUntil([&] { return sent.size() >= 150; }, 30000);
        load.stop();
        spinUntil([] { return false; }, 300);
        window.stopVideo();
        feeder.stop();
        if (!sampled) {
            state.SkipWithError("the pictures did not come");
            return;
        }
        const std::vector<double> run = test::catchUpMs(sent, painted);
        gaps.insert(gaps.end(), run.begin(), run.end());
    }
    if (gaps.empty())
        return;
    std::sort(gaps.begin(), gaps.end());
    double total = 0;
    for (const double g : gaps)
        total += g;
    state.counters["max_apart_ms"] = gaps.back();
    state.counters["p95_apart_ms"] = gaps[gaps.size() * 95 / 100];
    state.counters["mean_apart_ms"] = total / double(gaps.size());
    state.counters["pictures"] = double(gaps.size());
}
BENCHMARK(BM_ProjectorAndNdiVideoApart)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
