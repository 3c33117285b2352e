#include "base/async/spawn.h"
#include "core/ui/icon_tap_button.h"
#include "features/media/mpv_player.h"
#include "features/media/playback/engine_player.h"
#include "features/media/playback/media_video_player.h"
#include "features/media/playback/play_time.h"
#include "features/media/playback/projector_transport_bar.h"
#include "features/media/playback/transport_row.h"
#include "features/media/playback/video_transport_bar.h"
#include "support/engine_lock_hold.h"
#include "support/test_util.h"

#include "platform/video/media_library.h"
#include "platform/video/mpv_api.h"
#include "platform/video/mpv_release.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace qv::media {
namespace {

using qv::test::waitUntil;

TEST(PlayTimeTest, MinutesAndTwoDigitSecondsWithoutHours) {
    const std::vector<std::pair<qint64, QString>> cases{
        {0, "0:00"},  {5000, "0:05"},        {59999, "0:59"},        {61000, "1:01"},
        {-5, "0:00"}, {75 * 60000, "75:00"}, {3 * 3600000, "180:00"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(formatPlayTime(ms), text) << ms;
}

// A two-second test picture with a tone, made with ffmpeg.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
            GTEST_SKIP() << "ffmpeg is needed to make the test clip";
        clip = dir.filePath("clip.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v",
                                "error",
                                "-y",
                                "-f",
                                "lavfi",
                                "-i",
                                "testsrc=duration=2:size=640x360:rate=25",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=frequency=440:duration=2",
                                "-c:v",
                                "libx264",
                                "-preset",
                                "ultrafast",
                                "-pix_fmt",
                                "yuv420p",
                                "-c:a",
                                "aac",
                                "-shortest",
                                clip});
        ffmpeg.waitForFinished(60000);
        ASSERT_TRUE(QFile::exists(clip));
    }
    void TearDown() override {
        window.hide();
        qDeleteAll(window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        // Players opening when their card went are released after the open.
        waitUntil([] { return false; }, 200);
    }
    MediaVideoPlayer* show(const QString& path, bool muted = true, bool loop = false) {
        auto* player = new MediaVideoPlayer({.path = path,
                                             .muted = muted,
                                             .loop = loop,
                                             .onReady = [this](EnginePlayer* p) { ready = p; }},
                                            &window);
        player->setGeometry(0, 0, 320, 180);
        window.resize(400, 300);
        window.show();
        player->show();
        return player;
    }
    static int colouredPixels(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                if (qGray(image.pixel(x, y)) > 60)
                    ++count;
        return count;
    }
    static double numberProperty(EnginePlayer* p, const char* name) {
        double value = -1;
        mpv_get_property(p->handle(), name, MPV_FORMAT_DOUBLE, &value);
        return value;
    }
    static QString textProperty(EnginePlayer* p, const char* name) {
        char* text = mpv_get_property_string(p->handle(), name);
        const QString out = QString::fromUtf8(text ? text : "");
        mpv_free(text);
        return out;
    }

    QTemporaryDir dir;
    QString clip;
    QWidget window;
    EnginePlayer* ready = nullptr;
};

TEST_F(PlaybackTest, TheClipPlaysPausesSeeksAndReportsMuteAndRepeat) {
    MediaVideoPlayer* widget = show(clip);
    ASSERT_TRUE(waitUntil([&] { return ready != nullptr; }, 20000));
    EnginePlayer* player = ready;
    EXPECT_EQ(player, widget->player());
    ASSERT_TRUE(waitUntil(
        [&] { return widget->output()->framesRendered() >= 5 && player->positionMs() > 300; },
        20000));
    EXPECT_TRUE(player->playing());
    EXPECT_NEAR(double(player->durationMs()), 2000.0, 100.0);
    const QImage shot = widget->grab().toImage();
    EXPECT_GT(colouredPixels(shot), 500) << "the test picture is drawn";

    player->playOrPause();
    ASSERT_TRUE(waitUntil([&] { return !player->playing(); }, 30000));
    const qint64 paused = player->positionMs();
    waitUntil([] { return false; }, 300);
    EXPECT_LE(std::abs(player->positionMs() - paused), 60);

    player->seek(1000, true);
    ASSERT_TRUE(waitUntil([&] { return std::abs(player->positionMs() - 1000) <= 60; }, 30000));

    // Requests are queued, never waited for: the engine takes them soon after.
    EXPECT_DOUBLE_EQ(numberProperty(player, "volume"), 0.0);
    widget->setMuted(false);
    EXPECT_TRUE(waitUntil([&] { return numberProperty(player, "volume") == 100.0; }, 30000));
    EXPECT_EQ(textProperty(player, "loop-file"), QStringLiteral("no"));
    widget->setLoop(true);
    EXPECT_TRUE(waitUntil([&] { return textProperty(player, "loop-file") == "inf"; }, 30000));

    // Played to its end without repeat, play starts it again from the start.
    widget->setLoop(false);
    player->seek(1900, true);
    player->play();
    // The engine may tell of its pause at the end before it tells of the end.
    ASSERT_TRUE(waitUntil([&] { return !player->playing() && player->atEnd(); }, 30000));
    player->play();
    ASSERT_TRUE(waitUntil([&] { return player->playing() && player->positionMs() < 1500; }, 30000));
}

// The live card starts every video with its repeat on: the local player
// plays it again from the start at its end, on and on.
TEST_F(PlaybackTest, APlayerWithRepeatOnPlaysTheClipAgainAtItsEnd) {
    show(clip, true, true);
    ASSERT_TRUE(waitUntil([&] { return ready != nullptr; }, 20000));
    EnginePlayer* player = ready;
    ASSERT_TRUE(waitUntil([&] { return player->positionMs() > 200; }, 20000));
    qint64 furthest = 0;
    bool again = false;
    QObject::connect(player, &EnginePlayer::positionChanged, &window, [&](qint64 at) {
        again = again || (furthest > 1600 && at < furthest - 1000);
        furthest = std::max(furthest, at);
    });
    player->seek(1500, true);
    EXPECT_TRUE(waitUntil([&] { return again; }, 30000)) << "the clip stopped at its end";
    EXPECT_TRUE(player->playing());
}

TEST_F(PlaybackTest, PathsWithCommandCharactersAreFileNamesAndOthersAreRefused) {
    const QString odd =
        dir.filePath(QStringLiteral("clip; rm -rf x $(touch y) `id` \"q\" ,loop=yes {}.mp4"));
    ASSERT_TRUE(QFile::copy(clip, odd));
    MediaVideoPlayer* widget = show(odd);
    ASSERT_TRUE(waitUntil([&] { return ready != nullptr; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return widget->output()->framesRendered() >= 2; }, 20000));
    EXPECT_FALSE(widget->failed());
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("y")));
    delete widget;

    QFile damaged(dir.filePath("damaged.mp4"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(100000, 'z'));
    damaged.close();
    const QStringList refused{dir.filePath("missing.mp4"),
                              dir.path(),
                              QStringLiteral("https://example.com/a.mp4"),
                              dir.filePath("missing.mp4; echo hi"),
                              QString(),
                              dir.filePath("damaged.mp4")};
    for (const QString& path : refused) {
        ready = nullptr;
        MediaVideoPlayer* bad = show(path);
        ASSERT_TRUE(waitUntil([&] { return bad->failed(); }, 20000)) << path.toStdString();
        EXPECT_EQ(ready, nullptr);
        const QImage image = bad->grab().toImage();
        EXPECT_EQ(qGray(image.pixel(2, 2)), 0) << "a black card";
        EXPECT_GT(colouredPixels(image), 0) << "with its notice";
        delete bad;
    }
}

// Whoever waited for the file to open may let go of the player as soon as
// the answer comes (a preview card closed while its file opened): the player
// ends after its answer is out, opened or refused. It was freed inside its
// own handling of the engine's events, which then went on with the freed
// player and spun on its destroyed engine with the console frozen.
QCoro::Task<> openAndLetGo(std::shared_ptr<EnginePlayer> held, QString path, bool* answered) {
    try {
        co_await held->open(path);
    } catch (const std::exception&) {
    }
    *answered = true;
    // `held`, the last hold on the player, goes with this frame.
}

TEST_F(PlaybackTest, APlayerReleasedByTheWaiterOfItsOpenEndsAfterTheAnswer) {
    QFile damaged(dir.filePath("damaged.mp4"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(100000, 'z'));
    damaged.close();
    for (const QString& path : {clip, dir.filePath("damaged.mp4")}) {
        SCOPED_TRACE(path.toStdString());
        auto player = std::make_shared<EnginePlayer>();
        player->createVideoOutput()->setTargetSize(QSize(320, 180));
        const QPointer<EnginePlayer> watched(player.get());
        bool answered = false;
        spawn(openAndLetGo(std::move(player), path, &answered));
        ASSERT_TRUE(waitUntil([&] { return answered && !watched; }, 20000));
        // The engine's last events and pictures find nothing freed.
        waitUntil([] { return false; }, 300);
    }
}

// However many events the engine has waiting, a turn of the event loop
// handles a few and leaves the rest to the next turns, after what else waits
// (a click, a paint): the drain took every waiting event at once, and while
// the engine kept sending it never returned.
TEST_F(PlaybackTest, ATurnOfTheLoopHandlesAFewOfTheEnginesEventsAndLeavesTheRest) {
    MediaVideoPlayer* widget = show(clip);
    ASSERT_TRUE(waitUntil([&] { return ready != nullptr; }, 20000));
    EnginePlayer* player = ready;
    player->pause();
    ASSERT_TRUE(waitUntil([&] { return !player->playing(); }, 20000));
    waitUntil([] { return false; }, 200);
    // Each request queues one answer.
    const int before = player->eventsHandled();
    constexpr int kRequests = 400;
    // Muted at first: every call changes the volume.
    for (int i = 0; i < kRequests; ++i)
        widget->setMuted(i % 2 == 1);
    int handledWhenCalled = -1;
    QTimer::singleShot(0, &window, [&] { handledWhenCalled = player->eventsHandled() - before; });
    ASSERT_TRUE(waitUntil([&] { return player->eventsHandled() - before >= kRequests; }, 30000));
    EXPECT_GE(handledWhenCalled, 0);
    EXPECT_LE(handledWhenCalled, EnginePlayer::kEventsPerTurn)
        << "the call queued after the requests waited for the engine's answers";
}

// The operator's transport while the engine's lock is held by one of its own
// threads (a core thread that stalls while it sends an event, as under load):
// the console keeps answering, and the requests reach the engine in order
// once it lets go. Each request took that lock on the event loop, even queued
// (a command waited 631 ms there in a stress run).
TEST_F(PlaybackTest, TheConsoleAnswersWhileTheEnginesLockIsHeld) {
    MediaVideoPlayer* widget = show(clip);
    ASSERT_TRUE(waitUntil([&] { return ready != nullptr; }, 20000));
    EnginePlayer* player = ready;
    player->pause();
    ASSERT_TRUE(waitUntil([&] { return !player->playing(); }, 20000));
    test::EngineLockHold hold(player->handle());
    // Its answer is the event under which the engine stalls.
    player->setVolume(50);
    ASSERT_TRUE(waitUntil([] { return test::EngineLockHold::holding(); }, 10000));
    int turnsWhileHeld = 0;
    QTimer turns;
    turns.setInterval(5);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (test::EngineLockHold::closed())
            ++turnsWhileHeld;
    });
    turns.start();
    player->play();
    widget->setMuted(false);
    player->setVolume(30);
    player->setLoop(true);
    player->seek(500, true);
    player->pause();
    EXPECT_TRUE(waitUntil([&] { return turnsWhileHeld >= 10; }, 8000))
        << "the event loop waited for the engine's lock";
    hold.release();
    EXPECT_TRUE(waitUntil(
        [&] {
            return numberProperty(player, "volume") == 30 &&
                   textProperty(player, "loop-file") == "inf" &&
                   textProperty(player, "pause") == "yes";
        },
        20000))
        << "volume " << numberProperty(player, "volume") << ", loop "
        << textProperty(player, "loop-file").toStdString() << ", pause "
        << textProperty(player, "pause").toStdString();
}

// A card's player from its set-up through its picture, the transport and its
// end, and the poster's player through a shot of its first picture: no call
// on the event loop waits for their engines. Each engine was made on the
// loop, every option set before its start-up waiting for the engine's
// thread, and a render context made there.
TEST_F(PlaybackTest, NoCallOnTheEventLoopWaitsForTheEngine) {
    const video::EngineWaitsOnTheLoop before = video::engineWaitsOnTheLoop();
    MediaVideoPlayer* widget = show(clip, true, true);
    // Before the engine is made: kept for it.
    widget->player()->pause();
    ASSERT_TRUE(waitUntil([&] { return ready != nullptr; }, 20000));
    EnginePlayer* player = ready;
    ASSERT_TRUE(waitUntil([&] { return widget->output()->framesRendered() >= 1; }, 20000));
    EXPECT_FALSE(player->playing());
    player->seek(1000, true);
    player->play();
    widget->setLoop(false);
    widget->setMuted(false);
    ASSERT_TRUE(waitUntil([&] { return player->positionMs() > 1100; }, 20000));
    delete widget;
    {
        MpvPlayer poster(clip);
        EXPECT_TRUE(test::run(poster.waitForFrame(20000)));
        EXPECT_FALSE(test::run(poster.screenshotJpeg(dir.filePath("shot.jpg"), 20000)).isEmpty());
        poster.pause();
    }
    EXPECT_TRUE(video::waitForReleasedEngines(30000));
    const video::EngineWaitsOnTheLoop after = video::engineWaitsOnTheLoop();
    EXPECT_EQ(after.calls, before.calls) << after.names.join(", ").toStdString();
}

TEST_F(PlaybackTest, TheBarFollowsItsPlayerAndHoldsStillWhileDragged) {
    bool mutedAsked = false, loopAsked = true;
    std::vector<std::pair<qint64, bool>> seeks;
    std::vector<bool> playingReports;
    auto* bar = new VideoTransportBar(
        {.player = nullptr,
         .muted = true,
         .onMutedChanged = [&](bool m) { mutedAsked = m; },
         .loop = false,
         .onLoopChanged = [&](bool l) { loopAsked = l; },
         .onPlayingChanged = [&](bool p) { playingReports.push_back(p); },
         .onSeek = [&](qint64 ms, bool exact) { seeks.emplace_back(ms, exact); }},
        &window);
    TransportRow* row = bar->row();
    EXPECT_FALSE(row->playButton()->isTappable()) << "no player yet";
    EXPECT_FALSE(row->slider()->draggable());
    EXPECT_EQ(row->positionText(), QStringLiteral("0:00"));
    EXPECT_EQ(row->muteButton()->tooltip(), QStringLiteral("Unmute"));
    EXPECT_EQ(row->repeatButton()->tooltip(), QStringLiteral("Repeat: off"));
    row->muteButton()->tap();
    EXPECT_FALSE(mutedAsked);
    row->repeatButton()->tap();
    EXPECT_TRUE(loopAsked);
    EXPECT_EQ(row->muteButton()->tooltip(), QStringLiteral("Unmute"))
        << "the host passes the new value";

    show(clip);
    ASSERT_TRUE(waitUntil([&] { return ready && ready->positionMs() > 200; }, 20000));
    bar->setPlayer(ready);
    EXPECT_TRUE(row->playButton()->isTappable());
    EXPECT_EQ(row->durationText(), QStringLiteral("0:02"));
    EXPECT_EQ(row->playButton()->tooltip(), QStringLiteral("Pause"));
    ASSERT_TRUE(row->slider()->draggable());

    row->slider()->dragTo(1500);
    EXPECT_TRUE(bar->dragging());
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(row->slider()->value(), 1500) << "position reports do not move a dragged slider";
    EXPECT_EQ(row->positionText(), QStringLiteral("0:01"));
    row->slider()->endDrag();
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0], std::make_pair(qint64(1500), true));
    ASSERT_TRUE(waitUntil([&] { return std::abs(ready->positionMs() - 1500) < 300; }, 30000));

    row->playButton()->tap();
    ASSERT_EQ(playingReports.size(), 1u);
    EXPECT_FALSE(playingReports[0]);
    ASSERT_TRUE(waitUntil([&] { return !ready->playing(); }, 30000));
    EXPECT_EQ(row->playButton()->tooltip(), QStringLiteral("Play"));
}

TEST(ProjectorTransportBarTest, DrawsTheReportedPositionAndSendsEveryAction) {
    int playPauses = 0, loops = 0, mutes = 0;
    std::vector<std::pair<qint64, bool>> seeks;
    ProjectorTransportBar bar(
        {.positionMs = 0,
         .durationMs = 0,
         .playing = false,
         .onPlayPause = [&] { ++playPauses; },
         .onSeek = [&](qint64 ms, bool exact) { seeks.emplace_back(ms, exact); },
         .onToggleLoop = [&] { ++loops; },
         .onToggleMute = [&] { ++mutes; }});
    TransportRow* row = bar.row();
    EXPECT_EQ(row->durationText(), QStringLiteral("0:00"));
    EXPECT_FALSE(row->slider()->draggable()) << "no duration reported yet";
    EXPECT_EQ(row->slider()->maximum(), 0);
    row->playButton()->tap();
    EXPECT_EQ(playPauses, 1) << "play works without a duration";

    bar.setReport(9000, 5000, true);
    EXPECT_EQ(row->slider()->value(), 5000) << "a position past the end sits at the end";
    EXPECT_EQ(row->positionText(), QStringLiteral("0:05"));
    EXPECT_EQ(row->playButton()->tooltip(), QStringLiteral("Pause"));

    bar.setReport(1000, 3 * 3600000, true);
    EXPECT_EQ(row->durationText(), QStringLiteral("180:00"));
    row->slider()->dragTo(60000);
    bar.setReport(2000, 3 * 3600000, true);
    EXPECT_EQ(row->slider()->value(), 60000);
    row->slider()->endDrag();
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0], std::make_pair(qint64(60000), true));
    EXPECT_FALSE(bar.dragging());
    EXPECT_EQ(row->slider()->value(), 2000);

    row->repeatButton()->tap();
    row->muteButton()->tap();
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(mutes, 1);
    bar.setLoop(true);
    bar.setMuted(true);
    EXPECT_EQ(row->repeatButton()->tooltip(), QStringLiteral("Repeat: on"));
    EXPECT_EQ(row->muteButton()->tooltip(), QStringLiteral("Unmute"));
}

} // namespace
} // namespace qv::media
