#include "ndi_program_fixture.h"

#include "app/quorvantis_app.h"
#include "core/services/auth/auth_notifier.h"
#include "fake_ndi_runtime.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/ndi_bindings.h"
#include "features/casting/ndi_notifier.h"
#include "features/casting/ndi_sender.h"
#include "features/casting/ndi_video_feeder.h"
#include "features/console_panels/go_live_panel.h"
#include "features/console_panels/live_controls.h"
#include "features/console_panels/screen_stack.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/display_screen.h"
#include "features/live_output/display_screen_painter.h"
#include "features/main/main_shell.h"
#include "features/main/nav_drawer.h"
#include "features/media/image_cache.h"
#include "features/media/image_cache_provider.h"
#include "features/notes/note_display_providers.h"
#include "features/verses/verses_controller.h"
#include "platform/cast_host/cast_video.h"
#include "platform/cast_host/cast_window.h"
#include "platform/router/router.h"
#include "support/colour_clip.h"
#include "support/test_util.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <dlfcn.h>

namespace qv::test {
namespace {

// The e2e programs run with a second offscreen screen, "projector" 1280x720
// (offscreen_screens.json), and the project's stand-in NDI runtime.
class CastingProgramTest : public NdiProgramFixture {
public:
    static int brightPixels(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                if (qRed(image.pixel(x, y)) > 200)
                    ++count;
        return count;
    }
    // The largest channel value of any sampled pixel: 0 is a black screen.
    static int brightest(const QImage& image) {
        int most = 0;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) {
                const QRgb px = image.pixel(x, y);
                most = std::max({most, qRed(px), qGreen(px), qBlue(px)});
            }
        return most;
    }
    // A cast window on the second screen showing the verse, and NDI on.
    cast_host::CastWindow* castTheVerse() {
        cast_host::CastWindow* window = castAndBroadcast();
        if (!window)
            return nullptr;
        run(container()
                .notifier(verses::versesControllerProvider)
                .presentRef(QStringLiteral("John"), 3, 16),
            120000);
        if (!waitUntil([&] { return brightPixels(window->grab().toImage()) > 300; }, 20000) ||
            !waitUntil([&] { return ndiRuntime().lastFrame.litPixels > 300; }, 20000))
            return nullptr;
        return window;
    }
};

// A clip of one colour made by ffmpeg; empty when it could not be made.
QString makeClip(const QTemporaryDir& dir, const char* colour, int seconds) {
    const QString clip = dir.filePath(QString::fromLatin1(colour) + QStringLiteral(".mp4"));
    if (!makeColourClip(clip, QString::fromLatin1(colour), seconds, {640, 360}))
        return {};
    return clip;
}

// Casting to the second screen shows the live verse in a frameless window
// there; NDI sends the same frames through the runtime.
TEST_F(CastingProgramTest, TheLiveVerseReachesAWindowOnTheSecondScreenAndNdi) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    startProgram();
    signIn();
    auto& casting = container().notifier(casting::castingProvider);
    ASSERT_TRUE(waitUntil(
        [&] { return container().read(casting::castingProvider).displays.size() == 1; }, 20000));
    const casting::DisplayInfo projector = container().read(casting::castingProvider).displays[0];
    EXPECT_EQ(projector.id, "projector@1280x720+800+0");
    EXPECT_EQ(projector.name, "projector");
    EXPECT_EQ(projector.resolutionLabel(), QStringLiteral("1280×720"));

    run(casting.toggleDisplay(projector));
    EXPECT_EQ(container().read(casting::castingProvider).activeDisplayIds,
              QStringList{projector.id});
    cast_host::CastWindow* window = castWindow(projector.id);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), QGuiApplication::screens()[1]->geometry());
    ASSERT_TRUE(waitUntil([&] { return !window->frame().isEmpty(); }, 20000));

    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.presentRef(QStringLiteral("John"), 3, 16), 120000);
    ASSERT_TRUE(waitUntil([&] { return brightPixels(window->grab().toImage()) > 300; }, 20000));
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
        !dir.isEmpty() && QDir().mkpath(dir))
        window->grab().save(dir + QStringLiteral("/cast_window.png"));

    run(casting.toggleNdi());
    const casting::NdiState ndi = container().read(casting::ndiNotifierProvider);
    ASSERT_TRUE(ndi.isActive) << ndi.lastError.value_or(QString()).toStdString();
    EXPECT_EQ(ndi.activeName, QStringLiteral("QuorVantis Live Verse"));
    const int sentBefore = ndiRuntime().sendVideoCalls;
    verses.sendToLive(17);
    ASSERT_TRUE(waitUntil([&] { return ndiRuntime().sendVideoCalls > sentBefore; }, 20000));
    EXPECT_EQ(ndiRuntime().lastFrame.xres, 1920);
    EXPECT_EQ(ndiRuntime().lastFrame.yres, 1080);

    run(casting.stopAll());
    EXPECT_FALSE(container().read(casting::ndiNotifierProvider).isActive);
    EXPECT_EQ(castWindow(projector.id), nullptr);
}

// A press and release of the pointer at the widget's centre.
void clickCentre(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// What a screen shows, sampled in its box: the background at eight places
// between the rounded rim and where content may begin, and whether any light
// text stands in its middle.
struct ScreenLookSample {
    std::vector<QColor> background;
    bool text = false;
};

ScreenLookSample sampleScreen(const QImage& image, const QRectF& box) {
    ScreenLookSample out;
    auto mean = [&](double fx, double fy) {
        const QPoint at(int(box.left() + fx * box.width()), int(box.top() + fy * box.height()));
        int sum[3] = {0, 0, 0};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb px = image.pixel(at + QPoint(dx, dy));
                sum[0] += qRed(px);
                sum[1] += qGreen(px);
                sum[2] += qBlue(px);
            }
        return QColor(sum[0] / 9, sum[1] / 9, sum[2] / 9);
    };
    for (const double f : {0.3, 0.7}) {
        out.background.push_back(mean(f, 0.018));
        out.background.push_back(mean(f, 0.982));
        out.background.push_back(mean(0.018, f));
        out.background.push_back(mean(0.982, f));
    }
    int lit = 0;
    for (double fy = 0.1; fy < 0.9; fy += 0.01)
        for (double fx = 0.1; fx < 0.9; fx += 0.005) {
            const QRgb px =
                image.pixel(int(box.left() + fx * box.width()), int(box.top() + fy * box.height()));
            lit += qRed(px) > 230 && qGreen(px) > 230 && qBlue(px) > 230;
        }
    // A white screen is all light: text is light pixels on another ground.
    const QColor ground = out.background.front();
    out.text = lit > 5 && ground.lightness() < 200;
    return out;
}

QString describe(const ScreenLookSample& s) {
    QStringList parts;
    for (const QColor& c : s.background)
        parts << c.name();
    return parts.join(u' ') + (s.text ? QStringLiteral(" text") : QStringLiteral(" no text"));
}

bool sameLook(const ScreenLookSample& a, const ScreenLookSample& b) {
    if (a.text != b.text || a.background.size() != b.background.size())
        return false;
    for (size_t i = 0; i < a.background.size(); ++i) {
        const QColor& x = a.background[i];
        const QColor& y = b.background[i];
        if (std::abs(x.red() - y.red()) > 40 || std::abs(x.green() - y.green()) > 40 ||
            std::abs(x.blue() - y.blue()) > 40)
            return false;
    }
    return true;
}

// The console's live panel and the projector window show the same screen:
// the same background and both with or both without text, whatever the
// order of the four squares (broom, white, black, back to live) and with new
// slides after them. Broom, white, black, back left the projector with the
// text on black while the console showed the image background.
TEST_F(CastingProgramTest, TheProjectorShowsWhatTheLivePanelShowsThroughTheFourSquares) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    startProgram();
    signIn();
    auto& looks = container().notifier(display_settings::displaySettingsNotifierProvider);
    auto settings = container().read(display_settings::displaySettingsNotifierProvider);
    settings.bgMode = display_settings::BackgroundMode::image;
    settings.bgImageUrl = dev.baseUrl() + QStringLiteral("/dev-images/img-1.png?v=1");
    looks.update(settings);
    cast_host::CastWindow* window = castTheVerse();
    ASSERT_NE(window, nullptr);
    auto* panel = program().root()->findChild<console_panels::GoLivePanel*>();
    ASSERT_NE(panel, nullptr);
    auto* selector = panel->findChild<console_panels::LiveBgSelector*>();
    ASSERT_NE(selector, nullptr);

    const auto console = [&] {
        live_output::DisplayScreen* screen = panel->screen();
        return sampleScreen(screen->grab().toImage(),
                            live_output::screenFrame(QRectF(screen->rect()), true));
    };
    const auto projector = [&] {
        const QRect letterboxed = cast_host::letterbox(QSize(1920, 1080), window->rect());
        const double rim = live_output::kFrameMargin * letterboxed.width() / 1920.0;
        return sampleScreen(window->grab().toImage(),
                            QRectF(letterboxed).adjusted(rim, rim, -rim, -rim));
    };
    // The image has come in when the console's background is not the plain
    // colour any longer.
    ASSERT_TRUE(waitUntil([&] { return console().background.front().lightness() > 40; }, 20000))
        << describe(console()).toStdString();
    const auto agree = [&](const char* step) {
        SCOPED_TRACE(step);
        const bool same = waitUntil([&] { return sameLook(console(), projector()); }, 30000);
        EXPECT_TRUE(same) << "console: " << describe(console()).toStdString()
                          << "\nprojector: " << describe(projector()).toStdString();
    };
    agree("the verse live");

    using verses::LiveBg;
    const std::vector<std::vector<LiveBg>> orders = {
        {LiveBg::clear, LiveBg::white, LiveBg::black, LiveBg::live},
        {LiveBg::white, LiveBg::clear, LiveBg::black, LiveBg::live},
        {LiveBg::black, LiveBg::clear, LiveBg::live},
        {LiveBg::white, LiveBg::black, LiveBg::clear, LiveBg::live},
        {LiveBg::clear, LiveBg::live},
    };
    auto& verses = container().notifier(verses::versesControllerProvider);
    int verse = 16;
    for (const auto& order : orders) {
        for (const LiveBg bg : order) {
            clickCentre(selector->square(bg));
            ASSERT_EQ(container().read(verses::versesControllerProvider).liveBg, bg);
            agree(bg == LiveBg::clear   ? "broom"
                  : bg == LiveBg::white ? "white"
                  : bg == LiveBg::black ? "black"
                                        : "back to live");
        }
        // A new slide after the squares.
        verses.sendToLive(++verse);
        agree("a new verse");
    }
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
        !dir.isEmpty() && QDir().mkpath(dir)) {
        window->grab().save(dir + QStringLiteral("/cast_window_after_squares.png"));
        panel->screen()->grab().save(dir + QStringLiteral("/live_panel_after_squares.png"));
    }
    run(container().notifier(casting::castingProvider).stopAll());
}

// Mean colours (3 by 3 pixels each) at nine places of a screen's box, away
// from its rounded rim: enough to tell a background, a picture and a video
// apart on screens of any size.
std::vector<QColor> nineColours(const QImage& image, const QRectF& box) {
    std::vector<QColor> out;
    if (image.isNull())
        return out;
    for (const double fy : {0.15, 0.5, 0.85})
        for (const double fx : {0.15, 0.5, 0.85}) {
            const QPoint at(int(box.left() + fx * box.width()), int(box.top() + fy * box.height()));
            int sum[3] = {0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QRgb px = image.pixel(at + QPoint(dx, dy));
                    sum[0] += qRed(px);
                    sum[1] += qGreen(px);
                    sum[2] += qBlue(px);
                }
            out.emplace_back(sum[0] / 9, sum[1] / 9, sum[2] / 9);
        }
    return out;
}

bool closeColours(const std::vector<QColor>& a, const std::vector<QColor>& b) {
    if (a.empty() || a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i].red() - b[i].red()) > 40 || std::abs(a[i].green() - b[i].green()) > 40 ||
            std::abs(a[i].blue() - b[i].blue()) > 40)
            return false;
    return true;
}

QString nameColours(const std::vector<QColor>& colours) {
    QStringList names;
    for (const QColor& c : colours)
        names << c.name();
    return names.isEmpty() ? QStringLiteral("(nothing)") : names.join(u' ');
}

// The broom hides whatever is live on every output as it does on the
// console, and live brings it back on all of them: a video (the projector
// and NDI went on playing it beside the console's plain background) and a
// library picture (broom and back left "Nothing live yet" everywhere).
TEST_F(CastingProgramTest, TheBroomHidesAVideoOrPictureOnEveryOutputAndLiveBringsItBack) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    QTemporaryDir clips;
    const QString clip = clips.filePath(QStringLiteral("green.mp4"));
    ASSERT_TRUE(makeColourClip(clip, QStringLiteral("0x20C040"), 3, {640, 360}));

    startProgram();
    signIn();
    const QColor maroon(0x8B, 0x1E, 0x3F);
    auto settings = container().read(display_settings::displaySettingsNotifierProvider);
    settings.bgMode = display_settings::BackgroundMode::solid;
    settings.bgColor = maroon.rgba();
    container().notifier(display_settings::displaySettingsNotifierProvider).update(settings);
    cast_host::CastWindow* window = castTheVerse();
    ASSERT_NE(window, nullptr);
    auto* panel = program().root()->findChild<console_panels::GoLivePanel*>();
    ASSERT_NE(panel, nullptr);
    auto* selector = panel->findChild<console_panels::LiveBgSelector*>();
    ASSERT_NE(selector, nullptr);
    auto& verses = container().notifier(verses::versesControllerProvider);

    const auto console = [&] {
        live_output::DisplayScreen* screen = panel->screen();
        return nineColours(screen->grab().toImage(),
                           live_output::screenFrame(QRectF(screen->rect()), true));
    };
    const auto projector = [&] {
        const QRect letterboxed = cast_host::letterbox(QSize(1920, 1080), window->rect());
        const double rim = live_output::kFrameMargin * letterboxed.width() / 1920.0;
        return nineColours(window->grab().toImage(),
                           QRectF(letterboxed).adjusted(rim, rim, -rim, -rim));
    };
    const auto ndi = [&] {
        const FakeNdiFrameRecord& f = ndiRuntime().lastFrame;
        if (!f.data || f.xres <= 0 || f.yres <= 0)
            return std::vector<QColor>{};
        const QImage frame(f.data, f.xres, f.yres, f.stride, QImage::Format_RGBA8888);
        const double rim = live_output::kFrameMargin;
        return nineColours(frame.copy(), QRectF(frame.rect()).adjusted(rim, rim, -rim, -rim));
    };
    const auto consoleShowsTheScreen = [&] {
        return panel->body()->front() == panel->screenStack();
    };
    const auto report = [&] {
        return ("console: " + nameColours(console()) + "\nprojector: " + nameColours(projector()) +
                "\nNDI: " + nameColours(ndi()))
            .toStdString();
    };
    const std::vector<QColor> background(9, maroon);
    // Every output shows these colours, the console's card too when given.
    const auto everywhere = [&](const char* step, const std::vector<QColor>& colours,
                                bool onTheConsole) {
        SCOPED_TRACE(step);
        const bool shown = waitUntil(
            [&] {
                return (!onTheConsole ||
                        (consoleShowsTheScreen() && closeColours(console(), colours))) &&
                       closeColours(projector(), colours) && closeColours(ndi(), colours);
            },
            30000);
        EXPECT_TRUE(shown) << "expected " << nameColours(colours).toStdString() << "\n" << report();
    };
    const auto press = [&](verses::LiveBg bg) {
        clickCentre(selector->square(bg));
        ASSERT_EQ(container().read(verses::versesControllerProvider).liveBg, bg);
    };

    // A video live: the console shows its projector card, the outputs play it.
    verses.sendVideoToLive(clip);
    const std::vector<QColor> video(9, QColor(0x20, 0xC0, 0x40));
    const auto videoLive = [&](const char* step) {
        everywhere(step, video, false);
        EXPECT_EQ(panel->body()->front(), panel->projectorVideo()) << step;
    };
    videoLive("the video live");
    press(verses::LiveBg::clear);
    everywhere("broom over the video", background, true);
    press(verses::LiveBg::live);
    videoLive("the video back");
    press(verses::LiveBg::clear);
    everywhere("broom over the video again", background, true);
    press(verses::LiveBg::black);
    everywhere("black over the video", std::vector<QColor>(9, Qt::black), true);
    press(verses::LiveBg::clear);
    everywhere("broom after black", background, true);
    press(verses::LiveBg::live);
    videoLive("the video back again");
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
        !dir.isEmpty() && QDir().mkpath(dir))
        window->grab().save(dir + QStringLiteral("/cast_window_video_after_broom.png"));

    // A library picture live.
    verses.sendLibraryImageToLive(dev.baseUrl() + QStringLiteral("/dev-images/img-1.png?v=1"));
    ASSERT_TRUE(waitUntil(
        [&] { return consoleShowsTheScreen() && !closeColours(console(), background); }, 30000))
        << report();
    const std::vector<QColor> picture = console();
    everywhere("the picture live", picture, true);
    press(verses::LiveBg::clear);
    everywhere("broom over the picture", background, true);
    press(verses::LiveBg::live);
    everywhere("the picture back", picture, true);
    press(verses::LiveBg::clear);
    press(verses::LiveBg::white);
    everywhere("white over the picture", std::vector<QColor>(9, Qt::white), true);
    press(verses::LiveBg::live);
    everywhere("the picture back after broom and white", picture, true);
    run(container().notifier(casting::castingProvider).stopAll());
}

// The kinds of frame NDI sent, from its small picture: the green clip, a
// frame of the maroon background or black alone (nothing of what is live),
// or anything else (text, a picture).
enum class SentKind { video, bare, content };

SentKind kindOf(const FakeNdiSentFrame& frame, QColor background) {
    int green = 0;
    bool bare = frame.litPixels < 50;
    for (const auto& row : frame.samples)
        for (const auto& px : row) {
            const QColor c(px[0], px[1], px[2]);
            if (c.green() > 150 && c.red() < 80)
                ++green;
            const bool black = px[3] == 0 || std::max({c.red(), c.green(), c.blue()}) < 30;
            const bool ground = std::abs(c.red() - background.red()) < 40 &&
                                std::abs(c.green() - background.green()) < 40 &&
                                std::abs(c.blue() - background.blue()) < 40;
            bare = bare && (black || ground);
        }
    if (green > kFakeNdiSampleColumns * kFakeNdiSampleRows / 2)
        return SentKind::video;
    return bare ? SentKind::bare : SentKind::content;
}

// A live video replaced by a verse, a word, a picture or a note: the stream
// goes from the video's last frame to the new content, never through a
// frame of the bare background (black by default). It sent the screen
// captured under the video again, and held it until the next capture came.
TEST_F(CastingProgramTest, NdiGoesFromALiveVideoStraightToWhatReplacesIt) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    QTemporaryDir clips;
    const QString clip = makeClip(clips, "0x20C040", 3);
    ASSERT_FALSE(clip.isEmpty());

    startProgram();
    signIn();
    const QColor maroon(0x8B, 0x1E, 0x3F);
    auto settings = container().read(display_settings::displaySettingsNotifierProvider);
    settings.bgMode = display_settings::BackgroundMode::solid;
    settings.bgColor = maroon.rgba();
    container().notifier(display_settings::displaySettingsNotifierProvider).update(settings);
    ASSERT_NE(castTheVerse(), nullptr);
    auto& verses = container().notifier(verses::versesControllerProvider);
    const auto lastKind = [&] {
        const int n = ndiRuntime().sendVideoCalls;
        return n > 0 ? kindOf(ndiRuntime().history[(n - 1) % kFakeNdiHistory], maroon)
                     : SentKind::bare;
    };
    const QString picture = dev.baseUrl() + QStringLiteral("/dev-images/img-1.png?v=1");
    // The picture has been shown once, as an operator's would have been.
    verses.sendLibraryImageToLive(picture);
    ASSERT_TRUE(waitUntil(
        [&] {
            return container().read(media::imageCacheProvider)->status(picture) ==
                   media::ImageCache::Status::ready;
        },
        30000));

    auto word = std::make_shared<verses::WordEntry>();
    word->word = QStringLiteral("grace");
    word->source = QStringLiteral("Open Dictionary");
    notes::NoteDisplay note;
    note.plainText = QStringLiteral("Welcome to the family of God");
    const std::vector<std::pair<const char*, std::function<void()>>> replacements = {
        {"a verse", [&] { verses.sendToLive(16); }},
        {"a word", [&] { verses.sendWordToLive(word); }},
        {"a picture", [&] { verses.sendLibraryImageToLive(picture); }},
        {"a note", [&] { verses.stageNoteText(note); }},
    };
    // A picture the program has not loaded yet: the last frame of the video
    // stands until the picture is there.
    {
        SCOPED_TRACE("a picture not loaded yet");
        verses.sendVideoToLive(clip);
        ASSERT_TRUE(waitUntil([&] { return lastKind() == SentKind::video; }, 30000));
        const int from = ndiRuntime().sendVideoCalls;
        verses.sendLibraryImageToLive(dev.baseUrl() +
                                      QStringLiteral("/dev-images/img-2.png?v=fresh"));
        ASSERT_TRUE(waitUntil([&] { return lastKind() == SentKind::content; }, 30000));
        for (int n = from; n < ndiRuntime().sendVideoCalls; ++n)
            EXPECT_NE(kindOf(ndiRuntime().history[n % kFakeNdiHistory], maroon), SentKind::bare)
                << "frame " << n - from << " after the change was bare";
    }
    for (int change = 0; change < 10; ++change) {
        const auto& [what, replace] = replacements[size_t(change) % replacements.size()];
        SCOPED_TRACE(what);
        verses.sendVideoToLive(clip);
        ASSERT_TRUE(waitUntil([&] { return lastKind() == SentKind::video; }, 30000));
        const int from = ndiRuntime().sendVideoCalls;
        replace();
        ASSERT_TRUE(waitUntil([&] { return lastKind() == SentKind::content; }, 30000));
        const int to = ndiRuntime().sendVideoCalls;
        ASSERT_LT(to - from, kFakeNdiHistory);
        for (int n = from; n < to; ++n)
            EXPECT_NE(kindOf(ndiRuntime().history[n % kFakeNdiHistory], maroon), SentKind::bare)
                << "frame " << n - from << " of " << to - from << " after the change was bare";
    }
    run(container().notifier(casting::castingProvider).stopAll());
}

// White with a verse live fills the projector window and the NDI frame to
// the edge: no black band or rounded corner around the white.
TEST_F(CastingProgramTest, WhiteFillsTheProjectorAndNdiToEveryEdge) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    startProgram();
    signIn();
    cast_host::CastWindow* window = castTheVerse();
    ASSERT_NE(window, nullptr);
    container().notifier(verses::versesControllerProvider).setLiveBg(verses::LiveBg::white);
    // Pixels of the edges that are not white.
    const auto darkEdge = [](const QImage& image) {
        int dark = 0;
        const auto check = [&](int x, int y) {
            const QColor c = image.pixelColor(x, y);
            dark += c.alpha() < 255 || c.red() < 250 || c.green() < 250 || c.blue() < 250;
        };
        for (int x = 0; x < image.width(); ++x) {
            check(x, 0);
            check(x, image.height() - 1);
        }
        for (int y = 0; y < image.height(); ++y) {
            check(0, y);
            check(image.width() - 1, y);
        }
        return dark;
    };
    const auto ndiFrame = [] {
        const FakeNdiFrameRecord& f = ndiRuntime().lastFrame;
        return QImage(f.data, f.xres, f.yres, f.stride, QImage::Format_RGBA8888).copy();
    };
    // White has arrived once the middle is white on both.
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage projector = window->grab().toImage();
            const QImage ndi = ndiFrame();
            return projector.pixelColor(projector.rect().center()) == QColor(Qt::white) &&
                   !ndi.isNull() && ndi.pixelColor(ndi.rect().center()) == QColor(Qt::white);
        },
        30000));
    const QImage projector = window->grab().toImage();
    EXPECT_EQ(darkEdge(projector), 0) << "of " << 2 * (projector.width() + projector.height());
    const QImage ndi = ndiFrame();
    EXPECT_EQ(darkEdge(ndi), 0) << "of " << 2 * (ndi.width() + ndi.height());
    run(container().notifier(casting::castingProvider).stopAll());
}

// A live video plays on the projector and on NDI at the same point of the
// clip: a video previewed first went to the cast window half a second after
// NDI started it, and the two played a second apart from then on.
TEST_F(CastingProgramTest, TheProjectorAndNdiPlayALiveVideoInStep) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    QTemporaryDir clips;
    constexpr int kClipMs = 6000;
    const QString clip = makeClip(clips, "0x20C040", kClipMs / 1000);
    ASSERT_FALSE(clip.isEmpty());

    startProgram();
    signIn();
    cast_host::CastWindow* window = castTheVerse();
    ASSERT_NE(window, nullptr);
    auto& verses = container().notifier(verses::versesControllerProvider);
    verses.sendVideoToPreview(clip);
    verses.sendVideoToLive(clip);
    auto& ndi = container().notifier(casting::ndiNotifierProvider);
    // The two clocks, each read from the picture it showed last; the clip
    // loops, so the distance is taken around its length.
    std::vector<qint64> apart;
    qint64 lastProjector = -1;
    qint64 lastNdi = -1;
    const auto sample = [&] {
        if (!window->video() || !ndi.feeder() || !ndi.feeder()->video())
            return;
        window->grab();
        const qint64 projector = window->paintedVideoTimeMs();
        const qint64 stream = ndi.feeder()->composedVideoTimeMs();
        if (projector <= 0 || stream <= 0 || (projector == lastProjector && stream == lastNdi))
            return;
        lastProjector = projector;
        lastNdi = stream;
        const qint64 d = std::abs(projector - stream) % kClipMs;
        apart.push_back(std::min(d, kClipMs - d));
    };
    const bool sampled = waitUntil(
        [&] {
            sample();
            return apart.size() >= 40;
        },
        60000);
    ASSERT_TRUE(sampled) << apart.size() << " samples";
    EXPECT_LE(*std::max_element(apart.begin(), apart.end()), 100)
        << "median " << apart[apart.size() / 2] << " ms";
    run(container().notifier(casting::castingProvider).stopAll());
}

// Signing out takes the session off the outputs before the console goes,
// by hand from the menu and when the service refuses the token: when the
// sign-in state turns, the projector window and NDI already show black,
// nothing of the verse (they kept the last slide, and the sign-in page has
// nothing that could clear them).
TEST_F(CastingProgramTest, SigningOutLeavesTheProjectorAndNdiBlack) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    startProgram();
    signIn();
    router::Router& router = program().root()->router();
    cast_host::CastWindow* window = castTheVerse();
    ASSERT_NE(window, nullptr);
    // What the outputs show at the moment the session ends.
    std::optional<int> projectorAtSignOut;
    std::optional<int> ndiAtSignOut;
    const state::Subscription watch =
        container().listen(authNotifierProvider, [&](const AuthState& auth) {
            if (auth.isAuthenticated() || projectorAtSignOut)
                return;
            projectorAtSignOut = brightest(window->grab().toImage());
            ndiAtSignOut = ndiRuntime().lastFrame.litPixels;
        });

    auto* shell = program().root()->findChild<main_shell::MainShell*>();
    ASSERT_NE(shell, nullptr);
    shell->openDrawer();
    QWidget* item = shell->drawer()->signOutItem();
    const QPointF at = QRectF(item->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, item->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(item, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, item->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(item, &release);
    ASSERT_TRUE(waitUntil([&] { return router.path() == QLatin1String("/login"); }, 20000));
    ASSERT_TRUE(projectorAtSignOut.has_value());
    EXPECT_EQ(*projectorAtSignOut, 0) << "the projector showed the session as it ended";
    EXPECT_EQ(*ndiAtSignOut, 0) << "NDI showed the session as it ended";
    EXPECT_EQ(brightest(window->grab().toImage()), 0);
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
        !dir.isEmpty() && QDir().mkpath(dir))
        window->grab().save(dir + QStringLiteral("/cast_window_signed_out.png"));

    // Signed in again, the outputs work as before; then the service refuses
    // the token at the next call.
    signIn();
    window = castTheVerse();
    ASSERT_NE(window, nullptr);
    projectorAtSignOut.reset();
    ndiAtSignOut.reset();
    dev.forgetTokens();
    run(container().notifier(authNotifierProvider).refreshUser());
    ASSERT_TRUE(waitUntil([&] { return router.path() == QLatin1String("/login"); }, 20000));
    ASSERT_TRUE(projectorAtSignOut.has_value());
    EXPECT_EQ(*projectorAtSignOut, 0) << "the projector showed the session as it ended";
    EXPECT_EQ(*ndiAtSignOut, 0) << "NDI showed the session as it ended";
    EXPECT_EQ(brightest(window->grab().toImage()), 0);
    run(container().notifier(casting::castingProvider).stopAll());
}

} // namespace
} // namespace qv::test
