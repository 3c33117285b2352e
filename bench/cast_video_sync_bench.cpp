// How far apart the projector and NDI play a live video: a cast window and
// the NDI output's video feeder play one clip, the window starting it half a
// second after NDI (as a previewed video reaches the cast windows), and each
// new picture the window paints is compared with the picture NDI composed
// last, by the clip's time in each. Counters: the largest and the mean gap in
// ms over the pictures of one run; the target is 100 ms at most.
#include "features/casting/ndi_video_feeder.h"
#include "features/media/video_intent.h"
#include "platform/cast_host/cast_video.h"
#include "platform/cast_host/cast_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

using namespace qv;

constexpr int kClipMs = 8000;

QString makeClip(const QTemporaryDir& dir) {
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-loglevel", "error", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc=duration=%1:size=1280x720:rate=30").arg(kClipMs / 1000),
                  "-c:v", "libx264", "-pix_fmt", "yuv420p", clip});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    return clip;
}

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

void BM_ProjectorAndNdiVideoApart(benchmark::State& state) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        state.SkipWithError("ffmpeg makes the clip");
        return;
    }
    QTemporaryDir dir;
    const QString clip = makeClip(dir);
    if (clip.isEmpty()) {
        state.SkipWithError("the clip could not be made");
        return;
    }
    std::vector<qint64> gaps;
    for (auto _ : state) {
        casting::NdiVideoFeeder feeder;
        const QByteArray screen(qsizetype(1920) * 1080 * 4, '\0');
        feeder.onPicture = [&] { feeder.compose(screen, 1920, 1080); };
        feeder.sync(media::VideoIntent{clip, false, 0});
        cast_host::CastWindow window(QStringLiteral("bench"), QGuiApplication::primaryScreen());
        window.resize(1280, 720);
        spinUntil([] { return false; }, 500);
        window.startVideo(clip, false, 0);
        qint64 lastPainted = -1;
        const int before = int(gaps.size());
        const bool sampled = spinUntil(
            [&] {
                window.grab();
                const qint64 painted = window.paintedVideoTimeMs();
                const qint64 sent = feeder.composedVideoTimeMs();
                if (painted <= 0 || sent <= 0 || painted == lastPainted)
                    return false;
                lastPainted = painted;
                const qint64 d = std::abs(painted - sent) % kClipMs;
                gaps.push_back(std::min(d, kClipMs - d));
                return int(gaps.size()) - before >= 60;
            },
            30000);
        if (!sampled) {
            state.SkipWithError("the pictures did not come");
            return;
        }
        window.stopVideo();
        feeder.stop();
    }
    if (gaps.empty())
        return;
    qint64 total = 0;
    for (const qint64 g : gaps)
        total += g;
    state.counters["max_apart_ms"] = double(*std::max_element(gaps.begin(), gaps.end()));
    state.counters["mean_apart_ms"] = double(total) / double(gaps.size());
    state.counters["pictures"] = double(gaps.size());
}
BENCHMARK(BM_ProjectorAndNdiVideoApart)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
