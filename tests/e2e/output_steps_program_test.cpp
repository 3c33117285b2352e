// What the outputs show between the steps an operator takes: every frame the
// stand-in NDI runtime is sent and every picture the cast window paints is
// recorded through changes to and from a live video, a background video and a
// picture (and a file of sound alone sent live as a video), and each must
// show the step before or the step after.

#include "ndi_program_fixture.h"

#include "app/quorvantis_app.h"
#include "fake_ndi_runtime.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/ndi_bindings.h"
#include "features/casting/ndi_notifier.h"
#include "features/casting/ndi_sender.h"
#include "features/console_panels/go_live_panel.h"
#include "features/console_panels/screen_stack.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/display_screen.h"
#include "features/live_output/display_screen_painter.h"
#include "features/verses/verses_controller.h"
#include "platform/cast_host/cast_window.h"
#include "support/colour_clip.h"
#include "support/numbered_clip.h"
#include "support/painted_frames.h"
#include "support/test_util.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <map>

namespace qv::test {
namespace output_steps {

// A clip of one colour; empty when it could not be made.
QString plainClip(const QTemporaryDir& dir, QColor colour, int seconds) {
    const QString clip = dir.filePath(colour.name().mid(1) + QStringLiteral(".mp4"));
    if (!makeColourClip(clip, colour.name().replace(u'#', QStringLiteral("0x")), seconds,
                        {640, 360}))
        return {};
    return clip;
}

constexpr int kColumns = kFakeNdiSampleColumns;
constexpr int kRows = kFakeNdiSampleRows;

// The middle of cell (column, row) of the 16 by 9 grid over a box.
QPointF cellCentre(const QRectF& box, int column, int row) {
    return {box.left() + (column + 0.5) * box.width() / kColumns,
            box.top() + (row + 0.5) * box.height() / kRows};
}

// A small picture of a screen: the colour in the middle of each cell of the
// grid, and the share of its pixels that are white (text on a coloured
// ground), counted on every third pixel of every third row.
struct Look {
    std::vector<QColor> cells;
    double white = 0;
};

Look lookOf(const FakeNdiSentFrame& frame) {
    Look look;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const auto* px = frame.samples[row][column];
            // A see-through pixel shows black on a receiver.
            look.cells.emplace_back(px[3] ? QColor(px[0], px[1], px[2]) : QColor(Qt::black));
        }
    look.white = frame.whitePixels / (640.0 * 360.0);
    return look;
}

Look lookOf(const QImage& image, const QRectF& box) {
    Look look;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const QPoint at = cellCentre(box, column, row).toPoint();
            int sum[3] = {0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QRgb px = image.pixel(at + QPoint(dx, dy));
                    sum[0] += qRed(px);
                    sum[1] += qGreen(px);
                    sum[2] += qBlue(px);
                }
            look.cells.emplace_back(sum[0] / 9, sum[1] / 9, sum[2] / 9);
        }
    int white = 0;
    int counted = 0;
    for (int y = int(box.top()); y < int(box.bottom()); y += 3)
        for (int x = int(box.left()); x < int(box.right()); x += 3) {
            const QRgb px = image.pixel(x, y);
            white += qRed(px) > 230 && qGreen(px) > 230 && qBlue(px) > 230;
            ++counted;
        }
    look.white = counted ? double(white) / counted : 0;
    return look;
}

// What a step shows: the ground of each cell, and whether text stands on it
// (none given: whatever; a white screen has no text to tell).
struct Expected {
    std::vector<QColor> ground;
    std::optional<bool> text;
};

constexpr double kTextShare = 0.002;

bool nearWhite(const QColor& c) {
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

// The ground of the cells that neither look has text in, and the text.
bool shows(const Look& look, const Expected& expected) {
    const size_t cells = look.cells.size();
    if (cells != expected.ground.size() || cells == 0)
        return false;
    int considered = 0, alike = 0, whiteExpected = 0, whiteBoth = 0;
    for (size_t i = 0; i < cells; ++i) {
        const QColor& a = look.cells[i];
        const QColor& b = expected.ground[i];
        if (nearWhite(b)) {
            ++whiteExpected;
            whiteBoth += nearWhite(a);
        }
        if (nearWhite(a) || nearWhite(b))
            continue;
        ++considered;
        alike += std::abs(a.red() - b.red()) <= 40 && std::abs(a.green() - b.green()) <= 40 &&
                 std::abs(a.blue() - b.blue()) <= 40;
    }
    // A white screen.
    if (whiteExpected * 10 >= int(cells) * 9)
        return whiteBoth * 10 >= int(cells) * 9;
    if (considered * 4 < int(cells) || alike * 4 < considered * 3)
        return false;
    return !expected.text || *expected.text == (look.white > kTextShare);
}

QString describe(const Look& look) {
    // The commonest cell colour, roughly.
    std::map<QRgb, int> counts;
    for (const QColor& c : look.cells)
        ++counts[qRgb(c.red() / 32 * 32, c.green() / 32 * 32, c.blue() / 32 * 32)];
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return QStringLiteral("%1 in %2 of %3 cells, %4 % white")
        .arg(QColor(most->first).name())
        .arg(most->second)
        .arg(look.cells.size())
        .arg(look.white * 100, 0, 'f', 2);
}

QString describe(const Expected& expected) {
    Look look{expected.ground, 0};
    return describe(look).section(u',', 0, 0) +
           (expected.text
                ? (*expected.text ? QStringLiteral(", text") : QStringLiteral(", no text"))
                : QString());
}

struct Recorded {
    qint64 atNs = 0;
    Look look;
};

class OutputStepsProgramTest : public NdiProgramFixture {};

// Through changes to and from a live video, a background video and a picture
// (the cases seen: a verse on plain black when the background turned from an
// image to a video and when a live video gave way to a verse over a
// background video, the background video without the verse, black when a
// picture went live after a video, on NDI and on the cast window), every
// frame NDI is sent and every picture the cast window paints shows the step
// before or the step after.
TEST_F(OutputStepsProgramTest, NoOutputShowsAFrameThatNeitherNeighbouringStepShows) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg makes the test clips";
    QTemporaryDir clips;
    const QColor green(0x20, 0xC0, 0x40);
    const QColor magenta(0xB0, 0x30, 0x90);
    const QString liveClip = plainClip(clips, green, 4);
    const QString backgroundClip = plainClip(clips, magenta, 4);
    const QString tone = clips.filePath(QStringLiteral("hymn.mp4"));
    ASSERT_FALSE(liveClip.isEmpty());
    ASSERT_FALSE(backgroundClip.isEmpty());
    ASSERT_TRUE(makeToneClip(tone));

    startProgram();
    signIn();
    auto& looks = container().notifier(display_settings::displaySettingsNotifierProvider);
    auto& verses = container().notifier(verses::versesControllerProvider);
    const QString image = dev.baseUrl() + QStringLiteral("/dev-images/img-1.png?v=steps");
    auto settings = container().read(display_settings::displaySettingsNotifierProvider);
    settings.bgMode = display_settings::BackgroundMode::image;
    settings.bgImageUrl = image;
    looks.update(settings);
    run(verses.presentRef(QStringLiteral("John"), 3, 16), 120000);
    cast_host::CastWindow* window = castAndBroadcast();
    ASSERT_NE(window, nullptr);
    auto* panel = program().root()->findChild<console_panels::GoLivePanel*>();
    ASSERT_NE(panel, nullptr);

    // Every picture the window paints, as it left it.
    std::vector<Recorded> painted;
    PaintedFrames recorder(window, [&](qint64 at, const QImage& pixels) {
        const QRect box = cast_host::letterbox(QSize(1920, 1080), pixels.rect());
        painted.push_back({at, lookOf(pixels, box)});
    });
    const auto sentSince = [](int from) {
        std::vector<Recorded> out;
        for (int n = from; n < ndiRuntime().sendVideoCalls; ++n) {
            const FakeNdiSentFrame& f = ndiRuntime().history[n % kFakeNdiHistory];
            out.push_back({f.sentAtNs, lookOf(f)});
        }
        return out;
    };
    // The console's live screen, for the grounds it draws as the outputs do.
    const auto consoleGround = [&] {
        live_output::DisplayScreen* screen = panel->screen();
        const Look look = lookOf(screen->grab().toImage(),
                                 live_output::screenFrame(QRectF(screen->rect()), true));
        return look.cells;
    };
    const auto consoleShowsTheScreen = [&] {
        return panel->body()->front() == panel->screenStack();
    };
    const auto plain = [](QColor colour) {
        return std::vector<QColor>(size_t(kColumns * kRows), colour);
    };

    struct Step {
        const char* name;
        std::function<void()> act;
        // What shows once the step is taken (read when it has been).
        std::function<std::optional<Expected>()> after;
    };
    // The console's ground once its screen shows the picture it waits for.
    const auto consoleLook = [&](bool text) {
        return [&, text]() -> std::optional<Expected> {
            if (!consoleShowsTheScreen())
                return std::nullopt;
            const std::vector<QColor> ground = consoleGround();
            // Still the plain black without its picture.
            if (shows(Look{ground, 0}, Expected{plain(Qt::black), std::nullopt}))
                return std::nullopt;
            return Expected{ground, text};
        };
    };
    const auto clipLook = [&](QColor colour, bool text) {
        return [plain, colour, text]() -> std::optional<Expected> {
            return Expected{plain(colour), text};
        };
    };
    const auto whiteLook = [&]() -> std::optional<Expected> {
        return Expected{plain(Qt::white), std::nullopt};
    };
    const auto backgroundVideo = [&] {
        auto s = container().read(display_settings::displaySettingsNotifierProvider);
        s.bgMode = display_settings::BackgroundMode::video;
        s.bgVideoPath = backgroundClip;
        s.bgVideoDimPct = 0;
        looks.update(s);
    };
    const auto backgroundImage = [&] {
        auto s = container().read(display_settings::displaySettingsNotifierProvider);
        s.bgMode = display_settings::BackgroundMode::image;
        looks.update(s);
    };
    // Purple to pink, unlike the image, the clips, black and white.
    const QString picture = dev.baseUrl() + QStringLiteral("/dev-images/img-4.png?v=steps");
    // Under a live video the background video plays nowhere: the broom shows
    // the background's colour in its place.
    const QColor ground = QColor::fromRgba(
        container().read(display_settings::displaySettingsNotifierProvider).bgColor);
    // A live file of sound alone shows the background alone, as the broom
    // does: the image as the console's broom shows it.
    std::vector<QColor> imageGround;
    const auto sweptImage = [&, swept = consoleLook(false)]() -> std::optional<Expected> {
        std::optional<Expected> now = swept();
        if (now)
            imageGround = now->ground;
        return now;
    };
    const auto imageAlone = [&]() -> std::optional<Expected> {
        return Expected{imageGround, false};
    };
    using verses::LiveBg;
    const std::vector<Step> steps = {
        {"the background turns from an image to a video", backgroundVideo, clipLook(magenta, true)},
        {"a live video", [&] { verses.sendVideoToLive(liveClip); }, clipLook(green, false)},
        {"a verse over the background video", [&] { verses.sendToLive(17); },
         clipLook(magenta, true)},
        {"a live video again", [&] { verses.sendVideoToLive(liveClip); }, clipLook(green, false)},
        {"a picture not loaded before", [&] { verses.sendLibraryImageToLive(picture); },
         consoleLook(false)},
        {"a live video after the picture", [&] { verses.sendVideoToLive(liveClip); },
         clipLook(green, false)},
        {"white over the live video", [&] { verses.setLiveBg(LiveBg::white); }, whiteLook},
        {"the live video back", [&] { verses.setLiveBg(LiveBg::live); }, clipLook(green, false)},
        {"the broom over the live video", [&] { verses.setLiveBg(LiveBg::clear); },
         clipLook(ground, false)},
        {"the live video back from the broom", [&] { verses.setLiveBg(LiveBg::live); },
         clipLook(green, false)},
        {"a verse after the video", [&] { verses.sendToLive(18); }, clipLook(magenta, true)},
        {"white over the verse", [&] { verses.setLiveBg(LiveBg::white); }, whiteLook},
        {"the verse back", [&] { verses.setLiveBg(LiveBg::live); }, clipLook(magenta, true)},
        {"the broom over the verse", [&] { verses.setLiveBg(LiveBg::clear); },
         clipLook(magenta, false)},
        {"the verse back from the broom", [&] { verses.setLiveBg(LiveBg::live); },
         clipLook(magenta, true)},
        {"the background turns from the video to the image", backgroundImage, consoleLook(true)},
        {"a live video over the image", [&] { verses.sendVideoToLive(liveClip); },
         clipLook(green, false)},
        {"the picture after the video", [&] { verses.sendLibraryImageToLive(picture); },
         consoleLook(false)},
        {"a verse after the picture", [&] { verses.sendToLive(19); }, consoleLook(true)},
        {"the broom over the verse on the image", [&] { verses.setLiveBg(LiveBg::clear); },
         sweptImage},
        {"the verse back on the image", [&] { verses.setLiveBg(LiveBg::live); }, consoleLook(true)},
        {"a live file of sound alone over the image", [&] { verses.sendVideoToLive(tone); },
         imageAlone},
        {"a verse after the sound", [&] { verses.sendToLive(20); }, consoleLook(true)},
        {"the background turns from the image to the video again", backgroundVideo,
         clipLook(magenta, true)},
        {"a live file of sound alone over the background video",
         [&] { verses.sendVideoToLive(tone); }, clipLook(ground, false)},
        {"a live video after the sound", [&] { verses.sendVideoToLive(liveClip); },
         clipLook(green, false)},
        {"the sound again after the video", [&] { verses.sendVideoToLive(tone); },
         clipLook(ground, false)},
        {"a verse after the sound over the background video", [&] { verses.sendToLive(21); },
         clipLook(magenta, true)},
    };

    // Where it starts: the verse on the image, on both outputs.
    Expected before;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = consoleLook(true)();
            if (!now || painted.empty() || ndiRuntime().sendVideoCalls == 0)
                return false;
            before = *now;
            return shows(painted.back().look, before) &&
                   shows(sentSince(ndiRuntime().sendVideoCalls - 1).back().look, before);
        },
        30000))
        << "the verse on the image never showed";

    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int sentFrom = ndiRuntime().sendVideoCalls;
        const size_t paintedFrom = painted.size();
        const qint64 actedAt = steadyNs();
        step.act();
        // Both outputs reach the step, and each then shows two more frames
        // (the capture's safety tick sends one every 2 s at least).
        Expected after;
        std::optional<size_t> paintedAt;
        std::optional<int> sentAt;
        const bool reached = waitUntil(
            [&] {
                const std::optional<Expected> now = step.after();
                if (!now)
                    return false;
                after = *now;
                const std::vector<Recorded> sent = sentSince(sentFrom);
                if (!sentAt && !sent.empty() && shows(sent.back().look, after))
                    sentAt = sentFrom + int(sent.size());
                if (!paintedAt && painted.size() > paintedFrom && shows(painted.back().look, after))
                    paintedAt = painted.size();
                return sentAt && paintedAt && ndiRuntime().sendVideoCalls >= *sentAt + 2 &&
                       painted.size() >= *paintedAt + 2;
            },
            30000);
        const std::vector<Recorded> sent = sentSince(sentFrom);
        ASSERT_LT(sent.size(), size_t(kFakeNdiHistory));
        const auto check = [&](const char* output, const std::vector<Recorded>& frames,
                               size_t from) {
            for (size_t i = from; i < frames.size(); ++i) {
                const Look& look = frames[i].look;
                EXPECT_TRUE(shows(look, before) || shows(look, after))
                    << output << " frame " << i - from << " of " << frames.size() - from << ", "
                    << (frames[i].atNs - actedAt) / 1'000'000 << " ms after the step, showed "
                    << describe(look).toStdString()
                    << "; before: " << describe(before).toStdString()
                    << ", after: " << describe(after).toStdString();
            }
        };
        check("NDI", sent, 0);
        check("the cast window", painted, paintedFrom);
        if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !reached && !dir.isEmpty()) {
            panel->screen()->grab().save(dir + QStringLiteral("/steps-console.png"));
            window->grab().save(dir + QStringLiteral("/steps-window.png"));
        }
        ASSERT_TRUE(reached) << "NDI " << (sentAt ? "reached the step" : "never reached it")
                             << ", the cast window "
                             << (paintedAt ? "reached it" : "never reached it") << "; now NDI "
                             << (sent.empty() ? std::string("sent nothing")
                                              : describe(sent.back().look).toStdString())
                             << ", the window "
                             << (painted.empty() ? std::string("painted nothing")
                                                 : describe(painted.back().look).toStdString());
        before = after;
    }
    run(container().notifier(casting::castingProvider).stopAll());
}

// A live video on the projector and on NDI, as the pictures show it: for each
// frame NDI sends of a clip whose frames show their number, the cast window
// paints it or a later one within 100 ms (95 % of them; the odd picture the
// machine itself holds up aside).
TEST_F(OutputStepsProgramTest, TheProjectorShowsEachPictureOfAVideoWithin100MsOfNdi) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "needs the second offscreen screen";
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg makes the test clip";
    QTemporaryDir clips;
    const QString clip = clips.filePath(QStringLiteral("numbered.mp4"));
    ASSERT_TRUE(makeNumberedClip(clip, 30, 25, QColor(0x30, 0x60, 0xA0)));

    startProgram();
    signIn();
    auto& verses = container().notifier(verses::versesControllerProvider);
    run(verses.presentRef(QStringLiteral("John"), 3, 16), 120000);
    cast_host::CastWindow* window = castAndBroadcast();
    ASSERT_NE(window, nullptr);
    ClipTimeline painted;
    PaintedFrames recorder(window, [&](qint64 at, const QImage& pixels) {
        const int number =
            clipFrameNumber(pixels, cast_host::letterbox(QSize(1920, 1080), pixels.rect()));
        if (number >= 0 && (painted.empty() || painted.back().second != number))
            painted.emplace_back(at, number);
    });
    const int sentFrom = ndiRuntime().sendVideoCalls;
    // Previewed first, as an operator does: the windows start it later.
    verses.sendVideoToPreview(clip);
    verses.sendVideoToLive(clip);
    ASSERT_TRUE(waitUntil([&] { return painted.size() >= 100; }, 90000))
        << painted.size() << " pictures painted";
    const int sentTo = ndiRuntime().sendVideoCalls;
    ASSERT_LT(sentTo - sentFrom, int(kFakeNdiHistory));
    ClipTimeline sent;
    for (int n = sentFrom; n < sentTo; ++n) {
        const FakeNdiSentFrame& f = ndiRuntime().history[n % kFakeNdiHistory];
        std::array<int, kClipNumberBits> light{};
        for (int bit = 0; bit < kClipNumberBits; ++bit) {
            const auto* px = f.samples[0][bit];
            light[size_t(bit)] = qGray(px[0], px[1], px[2]);
        }
        const int number = clipFrameNumber(light);
        if (number >= 0 && (sent.empty() || sent.back().second != number))
            sent.emplace_back(f.sentAtNs, number);
    }
    std::vector<double> behind = catchUpMs(sent, painted);
    ASSERT_GE(behind.size(), 80u) << sent.size() << " pictures sent, " << painted.size()
                                  << " painted";
    std::sort(behind.begin(), behind.end());
    const double most = behind[behind.size() * 95 / 100];
    EXPECT_LE(most, 100.0) << "median " << behind[behind.size() / 2] << " ms, longest "
                           << behind.back() << " ms over " << behind.size() << " pictures";
    run(container().notifier(casting::castingProvider).stopAll());
}

} // namespace output_steps
} // namespace qv::test
