#include "platform/cast_host/cast_window_host.h"

#include "platform/cast_host/cast_video.h"
#include "platform/cast_host/cast_window.h"
#include "platform/channels/method_channel.h"
#include "support/busy_event_loop.h"
#include "support/colour_clip.h"
#include "support/held_thread_pool.h"
#include "support/numbered_clip.h"
#include "support/painted_frames.h"
#include "support/test_util.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using cast_host::CastWindow;
using cast_host::CastWindowHost;
using channels::MethodCall;
using channels::MethodChannel;

// This folder's tests run on the offscreen platform with two screens
// (offscreen_screens.json): "primary" 800x600 and "projector" 1280x1024. A
// display's id is its name with its place, names being no key of their own.
const std::string kProjectorId = "projector@1280x1024+800+0";
const QString kProjector = QString::fromStdString(kProjectorId);
class CastWindowHostTest : public ::testing::Test {
public:
    CastWindowHostTest() {
        host.install();
        channel.setMethodCallHandler([this](MethodCall call) -> QCoro::Task<Json> {
            fromHost.push_back(call);
            co_return Json();
        });
    }
    ~CastWindowHostTest() override { channel.setMethodCallHandler({}); }

    Json call(const char* method, Json args = Json()) {
        return run(channel.invokeMethod(QString::fromLatin1(method), std::move(args)));
    }
    void push(const QString& id, const QByteArray& rgba, int width, int height) {
        MethodCall c{QStringLiteral("pushCastFrame"),
                     Json{{"displayId", toStd(id)}, {"width", width}, {"height", height}},
                     {{QStringLiteral("rgba"), rgba}}};
        run(channel.invoke(std::move(c)));
    }
    static QScreen* projector() {
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == QLatin1String("projector"))
                return s;
        return nullptr;
    }
    static QByteArray solidFrame(int width, int height, QRgb color) {
        QByteArray bytes(width * height * 4, Qt::Uninitialized);
        for (int i = 0; i < width * height; ++i) {
            bytes[i * 4] = char(qRed(color));
            bytes[i * 4 + 1] = char(qGreen(color));
            bytes[i * 4 + 2] = char(qBlue(color));
            bytes[i * 4 + 3] = char(qAlpha(color));
        }
        return bytes;
    }
    // A 16 x 9 frame for over a background video: see-through but for a red
    // band along its top row.
    static QByteArray redBandFrame() {
        QByteArray band = solidFrame(16, 9, qRgba(0, 0, 0, 0));
        for (int x = 0; x < 16; ++x) {
            band[x * 4] = char(255);
            band[x * 4 + 3] = char(255);
        }
        return band;
    }

    CastWindowHost host;
    MethodChannel channel{QStringLiteral("quorvantis.casting")};
    std::vector<MethodCall> fromHost;
};

TEST_F(CastWindowHostTest, ListsEveryScreenAndFlagsThePrimary) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the two offscreen screens";
    const Json displays = call("getDisplays");
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0]["id"], "primary@800x600+0+0");
    EXPECT_EQ(displays[0]["isPrimary"], true);
    EXPECT_EQ(displays[1], (Json{{"id", kProjectorId},
                                 {"name", "projector"},
                                 {"widthPx", 1280},
                                 {"heightPx", 1024},
                                 {"x", 800.0},
                                 {"y", 0.0},
                                 {"visibleWidth", 1280.0},
                                 {"visibleHeight", 1024.0},
                                 {"isPrimary", false}}));
}

TEST_F(CastWindowHostTest, OpensAFramelessFullScreenWindowOnTheChosenScreen) {
    ASSERT_NE(projector(), nullptr);
    EXPECT_EQ(call("openCastWindow", {{"displayId", kProjectorId}, {"displayName", "projector"}}),
              true);
    CastWindow* window = host.window(kProjector);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->windowHandle()->screen(), projector());
    EXPECT_EQ(window->geometry(), projector()->geometry());
    // A display that does not exist opens nothing, nor does a bare name.
    EXPECT_EQ(call("openCastWindow", {{"displayId", "projector"}, {"displayName", "projector"}}),
              false);
    EXPECT_EQ(call("openCastWindow", {{"displayId", "HDMI-9"}, {"displayName", "x"}}), false);
    // Arguments of the wrong type are an error reply.
    EXPECT_THROW(call("openCastWindow", {{"displayId", 2}, {"displayName", "x"}}), ArgumentError);
    call("closeCastWindow", {{"displayId", kProjectorId}});
    EXPECT_EQ(host.window(kProjector), nullptr);
}

// The projector shows a pushed frame at once: it does not wait behind the
// layouts and repaints that the console queued on the same event loop.
TEST_F(CastWindowHostTest, APushedFrameIsOnTheScreenBeforeTheEventLoopRunsAgain) {
    call("openCastWindow", {{"displayId", kProjectorId}, {"displayName", "projector"}});
    CastWindow* window = host.window(kProjector);
    ASSERT_NE(window, nullptr);
    window->pushFrame(solidFrame(160, 90, qRgba(255, 0, 0, 255)), 160, 90);
    QCoreApplication::processEvents();
    const auto shown = [&] {
        return projector()->grabWindow(window->winId()).toImage().pixelColor(640, 512);
    };
    ASSERT_EQ(shown(), QColor(255, 0, 0));
    window->pushFrame(solidFrame(160, 90, qRgba(0, 0, 255, 255)), 160, 90);
    EXPECT_EQ(shown(), QColor(0, 0, 255));
}

TEST_F(CastWindowHostTest, APushedRedFramePaintsRedInsideItsLetterboxWithoutACopy) {
    call("openCastWindow", {{"displayId", kProjectorId}, {"displayName", "projector"}});
    CastWindow* window = host.window(kProjector);
    ASSERT_NE(window, nullptr);
    const QByteArray red = solidFrame(160, 90, qRgba(255, 0, 0, 255));
    push(kProjector, red, 160, 90);
    // The window keeps the sender's buffer itself.
    EXPECT_EQ(window->frame().constData(), red.constData());
    const QImage shot = window->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(1280, 1024));
    // 16:9 in 1280x1024: 1280x720 from y = 152.
    EXPECT_EQ(shot.pixelColor(640, 512), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(640, 160), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(640, 100), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(640, 950), QColor(0, 0, 0));
    // A buffer that does not fit its size is refused and changes nothing.
    EXPECT_THROW(push(kProjector, red.left(red.size() - 1), 160, 90), ArgumentError);
    EXPECT_EQ(window->frame().constData(), red.constData());
    call("closeAll");
    EXPECT_EQ(host.window(kProjector), nullptr);
}

TEST(CastLetterbox, CentresTheLargestBoxOfTheContentsShape) {
    EXPECT_EQ(cast_host::letterbox({1920, 1080}, {0, 0, 1280, 1024}), QRect(0, 152, 1280, 720));
    EXPECT_EQ(cast_host::letterbox({1920, 1080}, {0, 0, 1920, 1080}), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(cast_host::letterbox({1000, 1000}, {0, 0, 1920, 1080}), QRect(420, 0, 1080, 1080));
    EXPECT_EQ(cast_host::letterbox({0, 0}, {0, 0, 10, 10}), QRect());
}

// A real clip under a real window: libmpv decodes it, the window shows it,
// positions and failures reach the application's side of the channel.
class CastVideoTest : public CastWindowHostTest {
public:
    void SetUp() override {
        if (!canMakeClips())
            GTEST_SKIP() << "ffmpeg makes the test clip";
        clip = dir.filePath(QStringLiteral("clip.mp4"));
        ASSERT_TRUE(makeColourClip(clip, QStringLiteral("blue")));
        call("openCastWindow", {{"displayId", kProjectorId}, {"displayName", "projector"}});
        window = host.window(kProjector);
        ASSERT_NE(window, nullptr);
    }
    std::vector<Json> fromHostOf(const char* method) const {
        std::vector<Json> out;
        for (const MethodCall& c : fromHost)
            if (c.method == QLatin1String(method))
                out.push_back(c.arguments);
        return out;
    }

    QTemporaryDir dir;
    QString clip;
    CastWindow* window = nullptr;
};

TEST_F(CastVideoTest, ALiveVideoPlaysAloneAndReportsItsPosition) {
    const Json args{
        {"displayId", kProjectorId}, {"path", toStd(clip)}, {"background", false}, {"dimPct", 0}};
    ASSERT_EQ(call("videoGoLive", args), true);
    push(kProjector, solidFrame(16, 9, qRgba(255, 0, 0, 255)), 16, 9);
    ASSERT_TRUE(
        waitUntil([&] { return window->video() && !window->video()->picture().isNull(); }, 30000));
    // The length as the engine reports it, in one of the reports every 250 ms.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto reports = fromHostOf("videoPosition");
            return !reports.empty() && reports.back()["durationMs"].get<qint64>() > 2500;
        },
        30000));
    const Json position = fromHostOf("videoPosition").back();
    EXPECT_EQ(position["displayId"], kProjectorId);
    // The blue clip, not the pushed red frame: a live video is shown alone.
    const QColor centre = window->grab().toImage().pixelColor(640, 512);
    EXPECT_GT(centre.blue(), 200);
    EXPECT_LT(centre.red(), 50);
    // White covers it; "live" uncovers it.
    call("videoBlackout", {{"displayId", kProjectorId}, {"variant", "white"}});
    EXPECT_EQ(window->grab().toImage().pixelColor(640, 512), QColor(255, 255, 255));
    call("videoBlackout", {{"displayId", kProjectorId}, {"variant", "live"}});
    EXPECT_GT(window->grab().toImage().pixelColor(640, 512).blue(), 200);
    call("videoStop", {{"displayId", kProjectorId}});
    EXPECT_EQ(window->video(), nullptr);
    EXPECT_EQ(window->grab().toImage().pixelColor(640, 512), QColor(255, 0, 0));
}

// The broom hides a live video behind the pushed frames, which show the
// background alone, never behind the screen that stood before the video; live
// shows the video again. A background video is the background and stays.
TEST_F(CastVideoTest, TheBroomHidesALiveVideoBehindTheFramesUntilLiveComesBack) {
    push(kProjector, solidFrame(16, 9, qRgba(0, 200, 0, 255)), 16, 9);
    const Json live{
        {"displayId", kProjectorId}, {"path", toStd(clip)}, {"background", false}, {"dimPct", 0}};
    ASSERT_EQ(call("videoGoLive", live), true);
    ASSERT_TRUE(
        waitUntil([&] { return window->video() && !window->video()->picture().isNull(); }, 30000));
    const auto centre = [&] { return window->grab().toImage().pixelColor(640, 512); };

    // The video's picture stands until the frames come, never the screen
    // from before the video.
    call("videoBlackout", {{"displayId", kProjectorId}, {"variant", "clear"}});
    EXPECT_GT(centre().blue(), 200) << "the screen from before the video came back";
    push(kProjector, solidFrame(16, 9, qRgba(255, 0, 0, 255)), 16, 9);
    EXPECT_EQ(centre(), QColor(255, 0, 0));
    // A see-through background shows black, not the video.
    push(kProjector, solidFrame(16, 9, qRgba(0, 0, 0, 0)), 16, 9);
    EXPECT_EQ(centre(), QColor(0, 0, 0));

    call("videoBlackout", {{"displayId", kProjectorId}, {"variant", "live"}});
    EXPECT_GT(centre().blue(), 200);
    EXPECT_LT(centre().red(), 50);

    const Json background{
        {"displayId", kProjectorId}, {"path", toStd(clip)}, {"background", true}, {"dimPct", 0}};
    ASSERT_EQ(call("videoGoLive", background), true);
    ASSERT_TRUE(
        waitUntil([&] { return window->video() && !window->video()->picture().isNull(); }, 30000));
    call("videoBlackout", {{"displayId", kProjectorId}, {"variant", "clear"}});
    EXPECT_GT(centre().blue(), 200) << "the background video is the background";
}

// While what a window shows changes, the picture from before stands until
// the new one is ready, never black nor the screen without its video: a video
// that starts, until its first picture (and, under a background video, the
// frame that goes over it); a video that stops, until the next frame; and
// for no longer than the hold's limit when nothing comes.
TEST_F(CastVideoTest, TheScreenFromBeforeStandsUntilTheNewOneIsReady) {
    const auto at = [&](int y) { return window->grab().toImage().pixelColor(640, y); };
    const QColor red(255, 0, 0);
    const QColor green(0, 200, 0);
    push(kProjector, solidFrame(16, 9, qRgba(255, 0, 0, 255)), 16, 9);

    const Json live{
        {"displayId", kProjectorId}, {"path", toStd(clip)}, {"background", false}, {"dimPct", 0}};
    ASSERT_EQ(call("videoGoLive", live), true);
    ASSERT_TRUE(window->video()->picture().isNull());
    EXPECT_TRUE(window->holding());
    EXPECT_EQ(at(512), red) << "black before the video's first picture";
    ASSERT_TRUE(waitUntil([&] { return !window->holding(); }, 30000));
    EXPECT_GT(at(512).blue(), 200) << "the hold ended with the video's picture "
                                   << (window->video()->picture().isNull() ? "not in" : "in");

    call("videoStop", {{"displayId", kProjectorId}});
    EXPECT_GT(at(512).blue(), 200) << "the stopped video gave way to black";
    push(kProjector, solidFrame(16, 9, qRgba(0, 200, 0, 255)), 16, 9);
    EXPECT_FALSE(window->holding());
    EXPECT_EQ(at(512), green);

    const Json background{
        {"displayId", kProjectorId}, {"path", toStd(clip)}, {"background", true}, {"dimPct", 0}};
    ASSERT_EQ(call("videoGoLive", background), true);
    push(kProjector, redBandFrame(), 16, 9);
    if (window->video()->picture().isNull()) {
        EXPECT_TRUE(window->holding());
        EXPECT_EQ(at(512), green) << "the frame went out before the video under it";
    }
    ASSERT_TRUE(waitUntil([&] { return !window->holding(); }, 30000));
    EXPECT_EQ(at(160), red);
    EXPECT_GT(at(600).blue(), 200) << "the hold ended with the video's picture "
                                   << (window->video()->picture().isNull() ? "not in" : "in");

    // A stop that no frame follows: the video stands for the hold's limit.
    call("videoStop", {{"displayId", kProjectorId}});
    EXPECT_TRUE(window->holding());
    ASSERT_TRUE(waitUntil([&] { return !window->holding(); }, CastWindow::kHoldMs * 3));
    EXPECT_EQ(at(160), red);
    EXPECT_EQ(at(600), QColor(0, 0, 0));
}

// A file of sound alone sent live as a video: the screen from before stands
// until the engine has read the file, then the frames (the background alone,
// as under the broom) take the place of the picture that will never come; the
// window tells the application so that they flow again, and the sound plays
// on with its position. The window held the screen from before for 15 s,
// then went black.
TEST_F(CastVideoTest, ALiveFileOfSoundAloneGivesWayToTheFrames) {
    const QString tone = dir.filePath(QStringLiteral("hymn.mp4"));
    ASSERT_TRUE(makeToneClip(tone));
    const auto centre = [&] { return window->grab().toImage().pixelColor(640, 512); };
    const QColor red(255, 0, 0);
    const QColor green(0, 200, 0);
    push(kProjector, solidFrame(16, 9, qRgba(255, 0, 0, 255)), 16, 9);

    const Json live{
        {"displayId", kProjectorId}, {"path", toStd(tone)}, {"background", false}, {"dimPct", 0}};
    ASSERT_EQ(call("videoGoLive", live), true);
    EXPECT_TRUE(window->holding());
    ASSERT_TRUE(waitUntil([&] { return !fromHostOf("videoNoPicture").empty(); }, 30000))
        << "the window never told that the file has no picture";
    EXPECT_EQ(fromHostOf("videoNoPicture"),
              (std::vector<Json>{{{"displayId", kProjectorId}, {"path", toStd(tone)}}}));
    EXPECT_TRUE(window->video()->hasNoPicture());
    // Until the frames come, the screen from before, never black.
    EXPECT_TRUE(window->holding());
    EXPECT_EQ(centre(), red);
    push(kProjector, solidFrame(16, 9, qRgba(0, 200, 0, 255)), 16, 9);
    EXPECT_FALSE(window->holding());
    EXPECT_EQ(centre(), green);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto reports = fromHostOf("videoPosition");
            return !reports.empty() && reports.back()["durationMs"].get<qint64>() > 2500;
        },
        30000))
        << "the sound does not play";

    // A cover changes what the frames show: the frame before stands until
    // the next one, which shows it.
    call("videoBlackout", {{"displayId", kProjectorId}, {"variant", "white"}});
    EXPECT_EQ(centre(), green);
    push(kProjector, solidFrame(16, 9, qRgba(255, 255, 255, 255)), 16, 9);
    EXPECT_EQ(centre(), QColor(255, 255, 255));
    call("videoBlackout", {{"displayId", kProjectorId}, {"variant", "live"}});
    push(kProjector, solidFrame(16, 9, qRgba(0, 200, 0, 255)), 16, 9);
    EXPECT_EQ(centre(), green);

    // Started again on the engine that another output (NDI) still plays,
    // the window knows it at once.
    const std::shared_ptr<cast_host::CastVideo> ndi = cast_host::sharedCastVideo(tone, false);
    ASSERT_TRUE(ndi->hasNoPicture());
    call("videoStop", {{"displayId", kProjectorId}});
    EXPECT_EQ(centre(), green);
    fromHost.clear();
    ASSERT_EQ(call("videoGoLive", live), true);
    EXPECT_EQ(window->video(), ndi.get());
    ASSERT_TRUE(waitUntil([&] { return !fromHostOf("videoNoPicture").empty(); }, 30000));
    EXPECT_TRUE(window->holding());
    EXPECT_EQ(centre(), green);
    push(kProjector, solidFrame(16, 9, qRgba(0, 0, 255, 255)), 16, 9);
    EXPECT_FALSE(window->holding());
    EXPECT_EQ(centre(), QColor(0, 0, 255));

    // As the background, the frames go over black once the engine has read
    // the file; the frames flow there anyway, so nothing is told.
    fromHost.clear();
    const Json background{
        {"displayId", kProjectorId}, {"path", toStd(tone)}, {"background", true}, {"dimPct", 0}};
    ASSERT_EQ(call("videoGoLive", background), true);
    push(kProjector, redBandFrame(), 16, 9);
    ASSERT_TRUE(waitUntil([&] { return window->video()->hasNoPicture(); }, 30000));
    EXPECT_FALSE(window->holding());
    EXPECT_EQ(window->grab().toImage().pixelColor(640, 160), red);
    EXPECT_EQ(centre(), QColor(0, 0, 0));
    EXPECT_TRUE(fromHostOf("videoNoPicture").empty());
}

// A window paints each picture of its video as the engine gives it, when NDI
// (which plays the same engine) sends it, whatever work waits on the loop:
// read from a clip whose frames show their number, the window shows each
// picture or a later one at once (half of them within 10 ms, 95 % within
// 100). Painted at the loop's turn for updates, it showed them 20-40 ms later
// in the middle and up to 150 ms (in the running program 360 ms) behind.
TEST_F(CastWindowHostTest, AWindowPaintsEachPictureOfItsVideoAsNdiSendsIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("numbered.mp4"));
    ASSERT_TRUE(makeNumberedClip(clip, 30, 30, QColor(0x30, 0x60, 0xA0)));
    call("openCastWindow", {{"displayId", kProjectorId}, {"displayName", "projector"}});
    CastWindow* window = host.window(kProjector);
    ASSERT_NE(window, nullptr);
    // What NDI sends: the engine's picture as each comes.
    ClipTimeline sent;
    ClipTimeline painted;
    const auto note = [](ClipTimeline& timeline, qint64 atNs, int number) {
        if (number >= 0 && (timeline.empty() || timeline.back().second != number))
            timeline.emplace_back(atNs, number);
    };
    const std::shared_ptr<cast_host::CastVideo> engine = cast_host::sharedCastVideo(clip, false);
    QObject::connect(engine.get(), &cast_host::CastVideo::pictureChanged, [&] {
        const qint64 at = steadyNs();
        const QImage& picture = engine->picture();
        note(sent, at,
             clipFrameNumber(picture, cast_host::letterbox(QSize(640, 360), picture.rect())));
    });
    // Stamped when the paint ended: the read-back of the window that follows
    // is the test's own work (hundreds of milliseconds in a sanitized build).
    PaintedFrames recorder(window, [&](qint64 paintedAtNs, const QImage& pixels) {
        note(painted, paintedAtNs,
             clipFrameNumber(pixels, cast_host::letterbox(QSize(640, 360), pixels.rect())));
    });
    BusyEventLoop console;
    console.start();
    const Json args{
        {"displayId", kProjectorId}, {"path", toStd(clip)}, {"background", false}, {"dimPct", 0}};
    ASSERT_EQ(call("videoGoLive", args), true);
    ASSERT_TRUE(waitUntil([&] { return sent.size() >= 150; }, 60000)) << sent.size();
    std::vector<double> behind = catchUpMs(sent, painted);
    ASSERT_GE(behind.size(), 100u) << painted.size() << " pictures painted";
    std::sort(behind.begin(), behind.end());
    // Painted with the picture, not some time later (the odd picture the
    // machine itself holds up aside).
    const double median = behind[behind.size() / 2];
    const double most = behind[behind.size() * 95 / 100];
    EXPECT_LE(median, 10.0) << "95 % within " << most << " ms";
    EXPECT_LE(most, 100.0) << "median " << median << " ms, longest " << behind.back() << " ms over "
                           << behind.size() << " pictures";
    call("videoStop", {{"displayId", kProjectorId}});
}

// The console shows every new live video with its repeat on: the projector
// plays it again from the start at its end, until repeat is turned off.
TEST_F(CastVideoTest, ALiveVideoRepeatsUntilRepeatIsTurnedOff) {
    const Json args{
        {"displayId", kProjectorId}, {"path", toStd(clip)}, {"background", false}, {"dimPct", 0}};
    ASSERT_EQ(call("videoGoLive", args), true);
    ASSERT_TRUE(waitUntil([&] { return !fromHostOf("videoPosition").empty(); }, 30000));
    auto nearTheEnd = [&] {
        call("videoSeek", {{"displayId", kProjectorId}, {"positionMs", 2200}, {"exact", true}});
    };
    nearTheEnd();
    auto startedAgain = [&] {
        qint64 furthest = 0;
        for (const Json& p : fromHostOf("videoPosition")) {
            const qint64 at = p["positionMs"].get<qint64>();
            if (furthest > 2000 && at < furthest - 1000)
                return true;
            furthest = std::max(furthest, at);
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(startedAgain, 8000)) << "the live video stopped at its end";

    call("videoSetLoop", {{"displayId", kProjectorId}, {"loop", false}});
    nearTheEnd();
    fromHost.clear();
    auto stoppedAtEnd = [&] {
        const auto reports = fromHostOf("videoPosition");
        return !reports.empty() && !reports.back()["playing"].get<bool>() &&
               reports.back()["positionMs"].get<qint64>() > 2500;
    };
    EXPECT_TRUE(waitUntil(stoppedAtEnd, 8000)) << "with repeat off the video went on";
}

// A window draws what the console sends without Qt's pool threads: a frame of
// the capture's size over its background video, dimmed, the picture it holds
// when the video stops, and a live video scaled to the screen. Drawn whole,
// each of them waited on the event loop for those threads, up to a third of
// a second on a busy machine whenever they were busy or got no core.
TEST_F(CastVideoTest, AWindowPaintsWithoutWaitingForQtsPoolThreads) {
    const Json background{
        {"displayId", kProjectorId}, {"path", toStd(clip)}, {"background", true}, {"dimPct", 50}};
    ASSERT_EQ(call("videoGoLive", background), true);
    // A capture-sized frame, transparent but for a red band at the top.
    QByteArray frame = solidFrame(1920, 1080, qRgba(0, 0, 0, 0));
    for (int i = 0; i < 1920 * 200; ++i) {
        frame[i * 4] = char(255);
        frame[i * 4 + 3] = char(255);
    }
    push(kProjector, frame, 1920, 1080);
    ASSERT_TRUE(waitUntil(
        [&] { return !window->holding() && !window->video()->picture().isNull(); }, 30000));
    QImage shot;
    {
        HeldThreadPool held;
        window->repaint();
        shot = window->grab().toImage();
        push(kProjector, frame, 1920, 1080);
        // The stop holds the screen as it stands.
        call("videoStop", {{"displayId", kProjectorId}});
        EXPECT_TRUE(window->holding());
        EXPECT_FALSE(held.expired()) << "the window waited for Qt's pool threads";
    }
    EXPECT_EQ(shot.pixelColor(640, 160), QColor(255, 0, 0));
    const QColor dimmed = shot.pixelColor(640, 600);
    EXPECT_GT(dimmed.blue(), 100);
    EXPECT_LT(dimmed.blue(), 150);

    const Json live{
        {"displayId", kProjectorId}, {"path", toStd(clip)}, {"background", false}, {"dimPct", 0}};
    ASSERT_EQ(call("videoGoLive", live), true);
    ASSERT_TRUE(waitUntil(
        [&] { return !window->holding() && !window->video()->picture().isNull(); }, 30000));
    HeldThreadPool held;
    window->repaint();
    const QColor centre = window->grab().toImage().pixelColor(640, 512);
    EXPECT_FALSE(held.expired()) << "the window waited for Qt's pool threads";
    EXPECT_GT(centre.blue(), 200);
    EXPECT_LT(centre.red(), 50);
}

TEST_F(CastVideoTest, ABackgroundVideoIsDimmedUnderTheFrames) {
    const Json args{
        {"displayId", kProjectorId}, {"path", toStd(clip)}, {"background", true}, {"dimPct", 50}};
    ASSERT_EQ(call("videoGoLive", args), true);
    // A frame transparent but for a red band at the top.
    QByteArray frame = solidFrame(16, 9, qRgba(0, 0, 0, 0));
    for (int x = 0; x < 16; ++x) {
        frame[x * 4] = char(255);
        frame[x * 4 + 3] = char(255);
    }
    push(kProjector, frame, 16, 9);
    ASSERT_TRUE(
        waitUntil([&] { return window->video() && !window->video()->picture().isNull(); }, 30000));
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(640, 160), QColor(255, 0, 0));
    const QColor dimmed = shot.pixelColor(640, 600);
    EXPECT_GT(dimmed.blue(), 100);
    EXPECT_LT(dimmed.blue(), 150);
}

TEST_F(CastVideoTest, RefusedAndBrokenFilesNeverReachOrFailInTheEngine) {
    // Missing files and folders are refused before the engine sees them.
    const Json missing{{"displayId", kProjectorId},
                       {"path", toStd(dir.filePath("nothing.mp4"))},
                       {"background", false},
                       {"dimPct", 0}};
    EXPECT_EQ(call("videoGoLive", missing), false);
    const Json folder{{"displayId", kProjectorId},
                      {"path", toStd(dir.path())},
                      {"background", false},
                      {"dimPct", 0}};
    EXPECT_EQ(call("videoGoLive", folder), false);
    // A regular file that is no video fails in the engine and is reported.
    QFile text(dir.filePath(QStringLiteral("notes.mp4")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video at all\n");
    text.close();
    const Json broken{{"displayId", kProjectorId},
                      {"path", toStd(text.fileName())},
                      {"background", false},
                      {"dimPct", 0}};
    EXPECT_EQ(call("videoGoLive", broken), true);
    ASSERT_TRUE(waitUntil([&] { return !fromHostOf("videoError").empty(); }, 30000));
    EXPECT_EQ(fromHostOf("videoError")[0],
              (Json{{"displayId", kProjectorId}, {"message", "Unsupported video format"}}));
}

// A file that fails in the engine, and every output lets go of its video on
// the failure (the last hold on the shared engine goes): the video ends after
// telling of it, and nothing of it is touched afterwards. Its event drain went
// on with the freed video.
TEST_F(CastVideoTest, AVideoLetGoOfOnItsFailureEndsAfterTellingOfIt) {
    QFile text(dir.filePath(QStringLiteral("sermon-notes.mp4")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video at all\n");
    text.close();
    std::shared_ptr<cast_host::CastVideo> held = cast_host::sharedCastVideo(text.fileName(), false);
    const QPointer<cast_host::CastVideo> watched(held.get());
    QString told;
    QObject::connect(held.get(), &cast_host::CastVideo::failed, [&](const QString& message) {
        told = message;
        held.reset();
    });
    ASSERT_TRUE(waitUntil([&] { return !watched; }, 30000));
    EXPECT_EQ(told, QStringLiteral("Unsupported video format"));
    // The engine's last events find nothing freed.
    waitUntil([] { return false; }, 300);
}

} // namespace
} // namespace qv::test
