#include "platform/cast_host/cast_video.h"
#include "platform/video/media_library.h"
#include "platform/video/mpv_api.h"
#include "platform/video/mpv_engine_thread.h"
#include "platform/video/mpv_release.h"
#include "platform/video/mpv_render_thread.h"
#include "platform/video/mpv_start.h"
#include "platform/video/mpv_wakeup.h"
#include "platform/video/safe_mpv.h"
#include "support/engine_lock_hold.h"
#include "support/numbered_clip.h"
#include "support/test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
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

// An engine's pictures are drawn while the event loop does not turn: the loop
// only takes them. Each picture has the size asked for, its padding byte set.
TEST(MpvRenderThread, DrawsThePicturesWithoutTheEventLoop) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("numbered.mp4"));
    ASSERT_TRUE(qv::test::makeNumberedClip(clip, 2, 25, QColor(0x20, 0x40, 0xC0)));
    qv::video::useNumericCLocale();
    mpv_handle* core = mpv_create();
    ASSERT_NE(core, nullptr);
    qv::video::applySafeOptions(core);
    for (const auto& [name, value] :
         {std::pair{"vo", "libmpv"}, {"ao", "null"}, {"hwdec", "no"}, {"loop-file", "inf"}})
        mpv_set_option_string(core, name, value);
    ASSERT_GE(mpv_initialize(core), 0);
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context* context = nullptr;
    ASSERT_GE(mpv_render_context_create(&context, core, params), 0);
    std::atomic<int> told{0};
    auto renderer =
        std::make_unique<qv::video::MpvRenderThread>(context, QSize(320, 180), [&] { ++told; });
    ASSERT_TRUE(qv::video::loadFile(core, clip));
    // No event loop from here on: the calling thread only waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (renderer->pictures() < 10 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(renderer->pictures(), 10);
    EXPECT_GE(told.load(), 10);
    const QImage picture = renderer->picture();
    ASSERT_EQ(picture.size(), QSize(320, 180));
    EXPECT_EQ(qAlpha(picture.pixel(160, 170)), 255);
    EXPECT_GT(qBlue(picture.pixel(160, 170)), 150);
    // A new size is drawn from the next picture on.
    renderer->setSize(QSize(160, 90));
    while (renderer->picture().size() != QSize(160, 90) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(renderer->picture().size(), QSize(160, 90));
    const int before = told.load();
    qv::video::releaseEngine(core, std::move(renderer));
    EXPECT_TRUE(qv::video::waitForReleasedEngines(30000));
    EXPECT_EQ(told.load(), before) << "told of a picture after the release";
}

// The calls of libmpv that wait for the engine's threads (making or setting
// up an engine, a synchronous command or property, drawing a picture, ending
// a core or a render context) appear nowhere but where an engine is made,
// ended or drawn off the event loop: on the loop they stopped the console
// while the engine was busy (a render call waited 380 ms for the video output
// at a go-live, an option set before start-up 300 ms), or waited for the loop
// itself to draw.
TEST(EngineCalls, NoCallThatWaitsForTheEnginesThreadsRunsOnTheEventLoop) {
    const QRegularExpression waiting(QStringLiteral(
        R"(\bmpv_(create|initialize|set_option|set_option_string|observe_property|)"
        R"(command|command_string|command_node|command_ret|set_property|)"
        R"(set_property_string|get_property|get_property_string|terminate_destroy|)"
        R"(destroy|render_context_create|render_context_free|render_context_render)\s*\()"));
    // Where they may stand: the library's forwarding functions, the thread
    // that makes an engine, the engine's ending thread, its render thread and
    // the check of the library at start-up, off the loop.
    const QStringList allowed{QStringLiteral("src/platform/video/media_library.cpp"),
                              QStringLiteral("src/platform/video/mpv_start.cpp"),
                              QStringLiteral("src/platform/video/mpv_release.cpp"),
                              QStringLiteral("src/platform/video/mpv_render_thread.cpp")};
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

// What the loop waited for in libmpv since `before`, by name.
QString loopWaitsSince(const qv::video::EngineWaitsOnTheLoop& before) {
    const qv::video::EngineWaitsOnTheLoop now = qv::video::engineWaitsOnTheLoop();
    return QStringLiteral("%1 calls: %2")
        .arg(now.calls - before.calls)
        .arg(now.names.join(QStringLiteral(", ")));
}

// An engine is made off the loop and handed over when its holder takes it:
// with its options, its observed properties under the ids 1, 2, ... and its
// file opened. One whose holder let go of it, before it was made or after,
// ends by itself (the wait for the released engines counts it), and its
// holder hears nothing more. A file it cannot open is told as its failure.
TEST(PendingEngine, MakesTheEngineOffTheLoopAndEndsOneNobodyTakes) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("numbered.mp4"));
    ASSERT_TRUE(qv::test::makeNumberedClip(clip, 2, 25, QColor(0x20, 0x40, 0xC0)));
    const qv::video::EngineWaitsOnTheLoop before = qv::video::engineWaitsOnTheLoop();
    qv::video::useNumericCLocale();
    qv::video::EngineRecipe recipe;
    recipe.options = {{"vo", "null"}, {"ao", "null"}, {"pause", "yes"}};
    recipe.observed = {{"pause", MPV_FORMAT_FLAG}, {"width", MPV_FORMAT_INT64}};
    recipe.file = clip;
    recipe.fileReply = 42;
    QObject context;
    int told = 0;
    auto pending = std::make_unique<qv::video::PendingEngine>(recipe, &context, [&] { ++told; });
    ASSERT_TRUE(qv::test::waitUntil([&] { return told == 1; }, 30000));
    std::optional<qv::video::MadeEngine> made = pending->take();
    ASSERT_TRUE(made.has_value());
    ASSERT_NE(made->core, nullptr) << made->error.toStdString();
    EXPECT_EQ(made->render, nullptr);
    EXPECT_FALSE(pending->take().has_value()) << "handed over twice";
    bool paused = false;
    qint64 width = 0;
    bool answered = false;
    // Read off the loop, as the program does.
    std::thread([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(paused && width == 640 && answered) &&
               std::chrono::steady_clock::now() < deadline) {
            const mpv_event* event = mpv_wait_event(made->core, 0.05);
            if (event->event_id == MPV_EVENT_COMMAND_REPLY && event->reply_userdata == 42)
                answered = event->error >= 0;
            if (event->event_id != MPV_EVENT_PROPERTY_CHANGE)
                continue;
            const auto* property = static_cast<const mpv_event_property*>(event->data);
            if (event->reply_userdata == 1 && property->format == MPV_FORMAT_FLAG)
                paused = *static_cast<const int*>(property->data) != 0;
            if (event->reply_userdata == 2 && property->format == MPV_FORMAT_INT64)
                width = *static_cast<const int64_t*>(property->data);
        }
    }).join();
    EXPECT_TRUE(paused) << "its options";
    EXPECT_EQ(width, 640) << "its file, observed";
    EXPECT_TRUE(answered) << "the file's answer";
    qv::video::releaseEngine(made->core);

    int toldLate = 0;
    {
        qv::video::PendingEngine letGoAtOnce(recipe, &context, [&] { ++toldLate; });
    }
    auto madeNotTaken =
        std::make_unique<qv::video::PendingEngine>(recipe, &context, [&] { ++told; });
    ASSERT_TRUE(qv::test::waitUntil([&] { return told == 2; }, 30000));
    madeNotTaken.reset();
    EXPECT_TRUE(qv::video::waitForReleasedEngines(30000));
    EXPECT_EQ(qv::video::enginesEnding(), 0);
    qv::test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(toldLate, 0);

    recipe.file = dir.filePath(QStringLiteral("gone.mp4"));
    qv::video::PendingEngine refused(recipe);
    std::optional<qv::video::MadeEngine> failure;
    ASSERT_TRUE(qv::test::waitUntil([&] { return (failure = refused.take()).has_value(); }, 30000));
    EXPECT_EQ(failure->core, nullptr);
    EXPECT_TRUE(failure->error.contains(QLatin1String("could not open")))
        << failure->error.toStdString();
    EXPECT_EQ(qv::video::engineWaitsOnTheLoop().calls, before.calls)
        << loopWaitsSince(before).toStdString();
}

// The video of the cast windows and NDI, from its start through its
// pictures, its transport (asked for before the engine was made, and after)
// to its end: no call on the event loop waits for its engine. Its engine was
// made on the loop, and one option set before start-up waited 300 ms for the
// engine's thread at a go-live under load.
TEST(EngineCalls, ACastVideoWaitsForItsEngineNowhereOnTheEventLoop) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("numbered.mp4"));
    ASSERT_TRUE(qv::test::makeNumberedClip(clip, 2, 25, QColor(0x20, 0x40, 0xC0)));
    const qv::video::EngineWaitsOnTheLoop before = qv::video::engineWaitsOnTheLoop();
    {
        qv::cast_host::CastVideo video(clip, false, QSize(320, 180));
        // Before the engine is made: kept for it.
        video.setMuted(true);
        video.pause();
        ASSERT_TRUE(qv::test::waitUntil(
            [&] { return !video.picture().isNull() && video.durationMs() > 0 && !video.playing(); },
            30000));
        EXPECT_EQ(video.picture().size(), QSize(320, 180));
        video.seek(1000, true);
        video.setLoop(false);
        video.play();
        ASSERT_TRUE(qv::test::waitUntil([&] { return video.positionMs() > 1000; }, 30000));
        EXPECT_FALSE(video.hasFailed());
    }
    {
        // Let go of while its engine is made.
        qv::cast_host::CastVideo gone(clip, true, QSize(320, 180));
    }
    EXPECT_TRUE(qv::video::waitForReleasedEngines(30000));
    EXPECT_EQ(qv::video::engineWaitsOnTheLoop().calls, before.calls)
        << loopWaitsSince(before).toStdString();
}

// An engine's commands go out in the order given, from its own thread, and
// its events come back copied, a few at a time: a property changed again
// before it was taken waits once, with its latest value, and a command the
// engine refuses at once is answered as any other.
TEST(MpvEngineThread, SendsInOrderAndHandsBackTheEventsAFewAtATime) {
    const qv::video::EngineWaitsOnTheLoop before = qv::video::engineWaitsOnTheLoop();
    qv::video::useNumericCLocale();
    qv::video::EngineRecipe recipe;
    recipe.options = {{"vo", "null"}, {"ao", "null"}, {"idle", "yes"}};
    recipe.observed = {{"volume", MPV_FORMAT_DOUBLE}};
    qv::video::PendingEngine pending(recipe);
    std::optional<qv::video::MadeEngine> made;
    ASSERT_TRUE(qv::test::waitUntil(
        [&] {
            if (!made)
                made = pending.take();
            return made.has_value();
        },
        30000));
    ASSERT_NE(made->core, nullptr) << made->error.toStdString();
    std::atomic<int> told{0};
    auto engine = std::make_unique<qv::video::MpvEngineThread>(made->core, [&] { ++told; });
    constexpr int kCommands = 200;
    for (int i = 1; i <= kCommands; ++i)
        engine->command({"set", "volume", QByteArray::number(i % 100)}, quint64(1000 + i));
    engine->command({"no-such-command"}, 7);
    std::vector<qv::video::EngineEvent> events;
    int largestBatch = 0;
    int volumeChanges = 0;
    double volume = -1;
    const auto answered = [&](quint64 reply) {
        return std::any_of(events.begin(), events.end(), [&](const auto& e) {
            return e.id == MPV_EVENT_COMMAND_REPLY && e.reply == reply;
        });
    };
    ASSERT_TRUE(qv::test::waitUntil(
        [&] {
            bool more = true;
            while (more) {
                std::vector<qv::video::EngineEvent> batch = engine->takeEvents(16, &more);
                largestBatch = std::max(largestBatch, int(batch.size()));
                for (const auto& event : batch) {
                    if (event.id == MPV_EVENT_PROPERTY_CHANGE && event.reply == 1) {
                        ++volumeChanges;
                        volume = event.number;
                    }
                    events.push_back(event);
                }
            }
            return answered(1000 + kCommands) && answered(7) && volume == kCommands % 100;
        },
        30000))
        << events.size() << " events, volume " << volume;
    EXPECT_EQ(engine->commandsSent(), kCommands + 1);
    EXPECT_LE(largestBatch, 16);
    EXPECT_GT(told.load(), 0);
    const auto refused = std::find_if(events.begin(), events.end(), [](const auto& e) {
        return e.id == MPV_EVENT_COMMAND_REPLY && e.reply == 7;
    });
    ASSERT_NE(refused, events.end());
    EXPECT_LT(refused->error, 0);
    // The answers in the order asked.
    quint64 last = 1000;
    for (const auto& event : events)
        if (event.id == MPV_EVENT_COMMAND_REPLY && event.reply > 1000) {
            EXPECT_EQ(event.reply, last + 1);
            last = event.reply;
        }
    EXPECT_LT(volumeChanges, kCommands) << "no value was replaced by a newer one";
    qv::video::releaseEngine(std::move(engine));
    EXPECT_TRUE(qv::video::waitForReleasedEngines(30000));
    EXPECT_EQ(qv::video::engineWaitsOnTheLoop().calls, before.calls)
        << loopWaitsSince(before).toStdString();
}

// A cast window's commands while the engine's lock is held by one of its own
// threads (a core thread that stalls while it sends an event, as under load):
// the event loop keeps turning, and the commands reach the engine in order
// once it lets go. Each command took that lock on the event loop, even queued:
// one waited 631 ms there in a stress run.
TEST(EngineCalls, ACastVideosCommandsWaitForNoEngineLockOnTheEventLoop) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("numbered.mp4"));
    ASSERT_TRUE(qv::test::makeNumberedClip(clip, 2, 25, QColor(0x20, 0x40, 0xC0)));
    qv::cast_host::CastVideo video(clip, false, QSize(320, 180));
    video.setMuted(true);
    ASSERT_TRUE(qv::test::waitUntil(
        [&] { return !video.picture().isNull() && video.durationMs() > 0; }, 30000));
    qv::test::EngineLockHold hold(video.handle());
    // Its answer is the event under which the engine stalls.
    video.pause();
    ASSERT_TRUE(qv::test::waitUntil([] { return qv::test::EngineLockHold::holding(); }, 10000));
    int turnsWhileHeld = 0;
    QTimer turns;
    turns.setInterval(5);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (qv::test::EngineLockHold::closed())
            ++turnsWhileHeld;
    });
    turns.start();
    video.play();
    video.setLoop(false);
    video.seek(500, true);
    video.setMuted(false);
    video.pause();
    EXPECT_TRUE(qv::test::waitUntil([&] { return turnsWhileHeld >= 10; }, 8000))
        << "the event loop waited for the engine's lock";
    hold.release();
    const auto text = [&](const char* name) {
        char* value = mpv_get_property_string(video.handle(), name);
        const QString out = QString::fromUtf8(value ? value : "");
        mpv_free(value);
        return out;
    };
    EXPECT_TRUE(qv::test::waitUntil(
        [&] { return text("pause") == "yes" && text("mute") == "no" && text("loop-file") == "no"; },
        20000))
        << "pause " << text("pause").toStdString() << ", mute " << text("mute").toStdString()
        << ", loop " << text("loop-file").toStdString();
}

} // namespace
