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
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

constexpr char kQuitVideoChild[] = "QV_QUIT_WHILE_VIDEO_CHILD";

// The program's side, in a process of its own: signed in, a projector window
// and NDI on, a video sent live and either shown on both ("playing"), shown
// with its engine stalled, its lock held by its own core thread ("stalled"),
// the same while the loop is still busy with other work when the signal comes
// ("stalled-busy"), or just sent, its engine being made ("opening"); then the
// termination signals as `main` sets them up, and what `main` does once its
// event loop has ended.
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
    const bool stalled = mode == "stalled" || mode == "stalled-busy";
    if (mode == "playing" || stalled)
        ASSERT_TRUE(waitUntil(
            [&] {
                return window->video() && !window->video()->picture().isNull() &&
                       window->paintedVideoTimeMs() >= 0 &&
                       ndiRuntime().sendVideoCalls > sentBefore + 10;
            },
            60000));
    std::optional<EngineLockHold> hold;
    if (stalled) {
        hold.emplace(window->video()->handle(), 60000);
        // A playing engine sends its position all the time.
        ASSERT_TRUE(waitUntil([] { return EngineLockHold::holding(); }, 20000));
    }
    if (mode == "stalled-busy")
        // As a go-live's painting on a loaded machine: the quit waits for it.
        QTimer::singleShot(0, [] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); });
    std::puts("ready");
    std::fflush(stdout);
    QCoreApplication::exec();
    closeProgram();
    // As `main` ends: the engines released get a second, less when the
    // deadline comes sooner, then the process goes.
    video::waitForReleasedEngines(startup::withinQuitDeadline(1000));
    std::fflush(nullptr);
    std::_Exit(0);
}

// SIGTERM, as at the end of a desktop session, while a video plays live on
// the projector window and NDI, or just after it was sent live (its engine
// being made off the loop, the go-live's painting still on it): the program
// closes through a normal quit within two seconds, never by the deadline's
// forced end. With the playing engine stalled, its lock held by its own core
// thread, the quit ends it as well: nothing on the loop waits for that
// engine, and the wait for the engines released ends before the deadline
// does. It waited its full second after closing, so a quit that the loop's
// work had delayed by 0.7 s was ended by the deadline, past two seconds.
// The sanitizers run the program's own code about three times slower: there
// the deadline may end the quit, within the two seconds all the same.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kDeadlineMayEndIt = true;
#else
constexpr bool kDeadlineMayEndIt = false;
#endif

TEST(QuitWhileVideoProgramTest, SigtermEndsTheProgramWithinTwoSeconds) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    for (const char* mode : {"playing", "stalled", "stalled-busy", "opening"}) {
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
        EXPECT_LT(tookMs, 2000);
        if (kDeadlineMayEndIt && forced) {
            EXPECT_EQ(child.exitCode(), 128 + SIGTERM);
        } else {
            EXPECT_EQ(child.exitCode(), 0);
            EXPECT_FALSE(forced) << errors.toStdString();
        }
    }
}

} // namespace
} // namespace qv::test
