// What NDI's frame costs the event loop while a video plays: the feeder
// composes each picture of a background video under a see-through captured
// screen (1920 by 1080), the frame is handed on and let go of, as the NDI
// output sends it. Counters: the mean and the largest time of one frame in ms.
// The target is 10 ms at most on average: every picture of the video goes this
// way, on the loop.
#include "features/casting/ndi_video_feeder.h"
#include "features/media/video_intent.h"
#include "platform/cast_host/cast_video.h"
#include "platform/video/mpv_release.h"
#include "support/numbered_clip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using namespace qv;

void BM_NdiComposeBackgroundVideo(benchmark::State& state) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        state.SkipWithError("ffmpeg makes the clip");
        return;
    }
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("numbered.mp4"));
    if (!test::makeNumberedClip(clip, 5, 25, QColor(0x20, 0x40, 0xC0))) {
        state.SkipWithError("the clip could not be made");
        return;
    }
    casting::NdiVideoFeeder feeder;
    feeder.sync(media::VideoIntent{clip, true, 30});
    QElapsedTimer waiting;
    waiting.start();
    while ((!feeder.video() || feeder.video()->picture().isNull()) && waiting.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    if (!feeder.video() || feeder.video()->picture().isNull()) {
        state.SkipWithError("no picture");
        return;
    }
    // A see-through screen with a verse-like band of text colour.
    QByteArray screen(1920 * 1080 * 4, '\0');
    for (int y = 400; y < 700; ++y)
        std::fill(screen.begin() + y * 1920 * 4, screen.begin() + (y + 1) * 1920 * 4, char(0xFF));
    double totalMs = 0;
    double worstMs = 0;
    qint64 frames = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QByteArray sent = feeder.compose(screen, 1920, 1080);
        benchmark::DoNotOptimize(sent.constData()[1920 * 4 * 540]);
        sent = QByteArray();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
        ++frames;
    }
    state.counters["mean_ms"] = frames ? totalMs / double(frames) : 0;
    state.counters["max_ms"] = worstMs;
    feeder.stop();
    video::waitForReleasedEngines(10000);
}

BENCHMARK(BM_NdiComposeBackgroundVideo)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
