#include "platform/video/mpv_api.h"
#include "platform/video/mpv_release.h"
#include "platform/video/mpv_wakeup.h"
#include "platform/video/safe_mpv.h"
#include "support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QObject>
#include <QRegularExpression>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Wake-ups from many threads at once, as the engine's threads make them: one
// call waits in the loop's queue however many came, and a wake-up during the
// call queues the next one.
TEST(MpvWakeup, ManyWakeUpsBeforeTheLoopTurnsBecomeOneCall) {
    QObject target;
    int calls = 0;
    qv::video::MpvWakeup* self = nullptr;
    bool wakeDuringCall = false;
    qv::video::MpvWakeup wakeup(&target, [&] {
        ++calls;
        if (std::exchange(wakeDuringCall, false))
            self->wake();
    });
    self = &wakeup;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                qv::video::MpvWakeup::fromEngine(&wakeup);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wakeup.queuedCalls(), 1);
    ASSERT_TRUE(qv::test::waitUntil([&] { return calls == 1; }));
    wakeDuringCall = true;
    wakeup.wake();
    ASSERT_TRUE(qv::test::waitUntil([&] { return calls == 3; }));
    qv::test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(wakeup.queuedCalls(), 3);
}

// A call queued for a target that goes before the loop turns never comes.
TEST(MpvWakeup, ACallForATargetThatWentNeverComes) {
    int calls = 0;
    {
        QObject target;
        qv::video::MpvWakeup wakeup(&target, [&] { ++calls; });
        wakeup.wake();
    }
    qv::test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(calls, 0);
}

// An engine handed over ends on a thread of its own, a playing one included,
// and the wait for it ends when it has.
TEST(MpvRelease, AReleasedEngineEndsOffTheCallingThread) {
    qv::video::useNumericCLocale();
    mpv_handle* core = mpv_create();
    ASSERT_NE(core, nullptr);
    qv::video::applySafeOptions(core);
    mpv_set_option_string(core, "vo", "null");
    mpv_set_option_string(core, "ao", "null");
    ASSERT_GE(mpv_initialize(core), 0);
    qv::video::releaseEngine(core);
    EXPECT_TRUE(qv::video::waitForReleasedEngines(30000));
    EXPECT_EQ(qv::video::enginesEnding(), 0);
}

// The calls of libmpv that wait for the engine's threads (a synchronous
// command or property, ending a core or a render context) appear nowhere but
// where an engine is ended off the event loop: on the loop they stopped the
// console while the engine was busy, or waited for the loop itself to draw.
TEST(EngineCalls, NoCallThatWaitsForTheEnginesThreadsRunsOnTheEventLoop) {
    const QRegularExpression waiting(
        QStringLiteral(R"(\bmpv_(command|command_string|command_node|command_ret|set_property|)"
                       R"(set_property_string|get_property|get_property_string|terminate_destroy|)"
                       R"(destroy|render_context_free)\s*\()"));
    // Where they may stand: the library's forwarding functions, the engine's
    // ending thread and the check of the library at start-up, off the loop.
    const QStringList allowed{QStringLiteral("src/platform/video/media_library.cpp"),
                              QStringLiteral("src/platform/video/mpv_release.cpp")};
    QStringList found;
    QDirIterator files(QStringLiteral(QV_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(QStringLiteral(QV_SOURCE_DIR)).relativeFilePath(path);
        if (allowed.contains(relative))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        int line = 0;
        while (!file.atEnd()) {
            const QString text = QString::fromUtf8(file.readLine());
            ++line;
            if (text.contains(QLatin1String("mpv_")) && waiting.match(text).hasMatch())
                found << QStringLiteral("%1:%2: %3").arg(relative).arg(line).arg(text.trimmed());
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

} // namespace
