#include "ndi_program_fixture.h"

#include "core/startup/quit_signals.h"
#include "features/verses/verses_controller.h"
#include "platform/cast_host/cast_video.h"
#include "platform/cast_host/cast_window.h"
#include "platform/video/mpv_release.h"
#include "support/engine_lock_hold.h"
#include "support/numbered_clip.h"
#include "support/signalled_child.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

constexpr char kQuitVideoChild[] = "QV_QUIT_WHILE_VIDEO_CHILD";

// The program's side, in a process of its own: signed in, a projector window
// and NDI on, a video sent live and either shown on both ("playing"), shown
// with its engine stalled, its lock held by its own core thread ("stalled"),
// or just sent, its engine being made ("opening"); then the termination
// signals as `main` sets them up, and what `main` does once its event loop has
// ended.
class QuitWhileVideoChild : public NdiProgramFixture {};

TEST_F(QuitWhileVideoChild, RunsAsItsParentAsks) {
    const QByteArray mode = qgetenv(kQuitVideoChild);
    if (mode.isEmpty())
        GTEST_SKIP() << "run by QuitWhileVideoProgramTest.SigtermEndsTheProgramWithinTwoSeconds";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("numbered.mp4"));
    ASSERT_TRUE(makeNumberedClip(clip, 2, 25, QColor(0x20, 0x40, 0xC0)));
    startProgram();
    signIn();
    cast_host::CastWindow* window = castAndBroadcast();
    ASSERT_NE(window, nullptr);
    startup::quitOnTerminationSignals();
    const int sentBefore = ndiRuntime().sendVideoCalls;
    container().notifier(verses::versesControllerProvider).sendVideoToLive(clip);
    if (mode == "playing" || mode == "stalled")
        ASSERT_TRUE(waitUntil(
            [&] {
                return window->video() && !window->video()->picture().isNull() &&
                       window->paintedVideoTimeMs() >= 0 &&
                       ndiRuntime().sendVideoCalls > sentBefore + 10;
            },
            60000));
    std::optional<EngineLockHold> hold;
    if (mode == "stalled") {
        hold.emplace(window->video()->handle(), 60000);
        // A playing engine sends its position all the time.
        ASSERT_TRUE(waitUntil([] { return EngineLockHold::holding(); }, 20000));
    }
    std::puts("ready");
    std::fflush(stdout);
    QCoreApplication::exec();
    closeProgram();
    // As `main` ends: the engines released get a second, then the process goes.
    video::waitForReleasedEngines(1000);
    std::fflush(nullptr);
    std::_Exit(0);
}

// SIGTERM, as at the end of a desktop session, while a video plays live on
// the projector window and NDI: the program closes through a normal quit
// within two seconds, never by the deadline's forced end. Sent while the
// go-live's work still holds the event loop (its engine being made), the quit
// waits for that work: on a machine with four times as many runnable threads
// as cores it took up to 1.3 s, and now and then the deadline ended it, later
// than two seconds; there it must end by itself, by the quit or the deadline.
// With the playing engine stalled, its lock held by its own core thread, the
// quit ends it as well, never the deadline: nothing on the loop waits for
// that engine, its ending included.
TEST(QuitWhileVideoProgramTest, SigtermEndsTheProgramWithinTwoSeconds) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    for (const char* mode : {"playing", "stalled", "opening"}) {
        SCOPED_TRACE(mode);
        QProcess child;
        const QByteArray out =
            startChildUntilReady(child, kQuitVideoChild, mode,
                                 QStringLiteral("QuitWhileVideoChild.RunsAsItsParentAsks"), 180000);
        ASSERT_TRUE(out.contains("ready"))
            << out.toStdString() << child.readAllStandardError().toStdString();
        const qint64 tookMs = terminateAndTime(child);
        ASSERT_GE(tookMs, 0) << "SIGTERM did not end it";
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        const bool forced = errors.contains(QStringLiteral("closing did not end in time"));
        std::printf("%s: ended %lld ms after SIGTERM%s\n", mode, static_cast<long long>(tookMs),
                    forced ? " (the deadline ended it)" : "");
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        if (std::strcmp(mode, "opening") != 0) {
            EXPECT_LT(tookMs, 2000);
            EXPECT_EQ(child.exitCode(), 0);
            EXPECT_FALSE(forced) << errors.toStdString();
        } else {
            EXPECT_EQ(child.exitCode(), forced ? 128 + SIGTERM : 0) << errors.toStdString();
        }
    }
}

} // namespace
} // namespace qv::test
