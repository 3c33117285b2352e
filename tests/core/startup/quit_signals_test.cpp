#include "core/startup/quit_signals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "support/signalled_child.h"

#include <gtest/gtest.h>

namespace {

constexpr char kChildMode[] = "QV_QUIT_SIGNALS_CHILD";

// The program's side, run by the test below in a process of its own: the
// termination signals set up as `main` sets them up, then an event loop that
// turns, or one that never turns again (a handler that does not return), or
// one that turns and then closes slowly and waits, as `main` does for the
// video engines released, for up to a second that none ends in ("closing").
TEST(QuitSignalsChild, RunsAsItsParentAsks) {
    const QByteArray mode = qgetenv(kChildMode);
    if (mode.isEmpty())
        GTEST_SKIP() << "run by QuitSignals.EndTheProgramWithinTwoSecondsInEveryState";
    qv::startup::quitOnTerminationSignals();
    if (mode == "stuck") {
        QTimer::singleShot(0, [] {
            std::puts("ready");
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        });
    } else {
        QTimer::singleShot(0, [] {
            std::puts("ready");
            std::fflush(stdout);
        });
    }
    QCoreApplication::exec();
    if (mode == "closing") {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        std::this_thread::sleep_for(
            std::chrono::milliseconds(qv::startup::withinQuitDeadline(1000)));
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

// SIGTERM, as at the end of a desktop session, ends the program within two
// seconds: through a normal quit (exit status 0) while the event loop turns,
// and by itself, saying so, when the loop no longer does (status 128 + 15).
// A frozen console ignored SIGTERM, and only SIGKILL ended it. A wait at the
// end of a slow closing ends before the deadline, so the quit stays normal.
TEST(QuitSignals, EndTheProgramWithinTwoSecondsInEveryState) {
    struct Case {
        const char* mode;
        int status;
        bool said;
    };
    for (const Case& c : {Case{"turning", 0, false}, Case{"stuck", 128 + SIGTERM, true},
                          Case{"closing", 0, false}}) {
        SCOPED_TRACE(c.mode);
        QProcess child;
        const QByteArray out = qv::test::startChildUntilReady(
            child, kChildMode, c.mode, QStringLiteral("QuitSignalsChild.RunsAsItsParentAsks"),
            60000);
        ASSERT_TRUE(out.contains("ready")) << out.toStdString();
        const qint64 tookMs = qv::test::terminateAndTime(child);
        ASSERT_GE(tookMs, 0) << "SIGTERM did not end it";
        EXPECT_LT(tookMs, 2000);
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), c.status);
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        EXPECT_EQ(errors.contains(QStringLiteral("closing did not end in time")), c.said)
            << errors.toStdString();
    }
}

} // namespace
