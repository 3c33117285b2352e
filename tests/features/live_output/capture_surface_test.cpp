/*
 * Drives a CaptureSurface by hand and checks the RGBA frames it delivers. The fixture replaces the
 * clock and the frame scheduler, so a test decides when time passes and when a frame is drawn, and
 * a subscription to the render capture service collects the results. Tests change what is live
 * through the verses controller, the display settings notifier or the live note provider, call
 * settle(), then look at pixels, build counts or the surface's inputs. The strictest checks
 * compare a delivered frame byte for byte with the same screen drawn whole onto an empty canvas,
 * which shows up anything wrongly kept from an earlier frame.
 */
#include "features/display_settings/display_settings_notifier.h"
#include "features/live_output/capture_surface.h"
#include "features/live_output/frame_scheduler.h"
#include "features/live_output/render_capture_service_provider.h"
#include "features/live_output/rgba_readback.h"
#include "features/media/image_cache.h"
#include "features/notes/note_display_providers.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/word_entry_view.h"
#include "screen_fixture.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/test_util.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <cstring>

namespace qv::test {
namespace {

using live_output::CaptureFrame;
using live_output::CaptureSurface;
using verses::LiveBg;
using verses::VersesController;

// Returns the slot by reference so that the fixture can put a new scheduler in it for each test.
// The provider below is a constant at namespace scope and cannot capture fixture state, so the two
// meet here.
std::shared_ptr<live_output::ManualFrameScheduler>& manualFrames() {
    static std::shared_ptr<live_output::ManualFrameScheduler> frames;
    return frames;
}

// Captures nothing: it hands out whatever manualFrames() holds when it runs, so the slot has to be
// filled before anything reads the provider.
const state::Provider<std::shared_ptr<live_output::FrameScheduler>> manualSchedulerProvider(
    "manualSchedulerProvider",
    [](state::Ref&) -> std::shared_ptr<live_output::FrameScheduler> { return manualFrames(); });

// Each test starts with the surface built and its first, empty frame already in `frames`; counts
// in the tests build on that one frame.
class CaptureSurfaceTest : public ScreenFixture {
protected:
    // The order matters: clock and scheduler are in place before the surface is created, and the
    // subscription exists before settle(), so the first capture runs on fake time and is recorded.
    CaptureSurfaceTest() {
        setTimeSource(&clock);
        manualFrames() = std::make_shared<live_output::ManualFrameScheduler>();
        container.overrideWith(live_output::frameSchedulerProvider, manualSchedulerProvider);
        surface = std::make_unique<CaptureSurface>(container);
        subscription = container.read(live_output::renderCaptureServiceProvider)
                           ->subscribe([this](const CaptureFrame& f) { frames.push_back(f); });
        settle();
    }
    // Cancels first, because the callback appends to `frames` through `this`. The surface goes
    // while the fake clock is still installed, and the time source is reset last because it points
    // at a member that is about to be destroyed.
    ~CaptureSurfaceTest() override {
        subscription.cancel();
        surface.reset();
        setTimeSource(nullptr);
    }
    // Lets the throttle run out and draws frames until nothing waits.
    void settle() {
        // 100 ms is more than the 67 ms throttle, so a capture that was held back becomes due.
        clock.advance(100);
        // Drawing one frame can lead to a request for another, so it pumps until a call reports
        // that nothing was waiting.
        while (manualFrames()->pumpFrame() > 0) {
        }
    }
    VersesController& controller() { return container.notifier(verses::versesControllerProvider); }
    // Hands over a whole live state: fields a caller leaves out take the struct's defaults, so
    // goLive({}) carries no verse and no word.
    void goLive(VersesController::RemoteLiveState state) {
        controller().applyRemoteLiveState(state);
    }
    // Reads four bytes in R, G, B, A order from rows of 1920 pixels without padding: (960, 540) is
    // at byte (540 * 1920 + 960) * 4 = 4,151,040. There is no bounds check, so the frame must be
    // full size and the point inside it.
    QColor framePixel(const CaptureFrame& f, int x, int y) {
        const auto* p = reinterpret_cast<const uchar*>(f.rgba.constData()) + (y * 1920 + x) * 4;
        return QColor(p[0], p[1], p[2], p[3]);
    }
    // Counts light samples, taking every third pixel in both directions inside a 40 pixel margin.
    // This measures text only when the text is light and the background dark; on a white screen
    // all 334 * 614 samples count. Compare with a rough threshold, not an exact number.
    int textPixels(const CaptureFrame& f) {
        int count = 0;
        for (int y = 40; y < 1040; y += 3)
            for (int x = 40; x < 1880; x += 3)
                if (framePixel(f, x, y).lightness() > 128)
                    ++count;
        return count;
    }

    // Installed as the time source by address, hence the reset in the destructor.
    FakeTimeSource clock;
    std::unique_ptr<CaptureSurface> surface;
    live_output::RenderCaptureSubscription subscription;
    // Holding a frame here also holds its pixel buffer; tests about buffer reuse therefore drop
    // the older entries after each step.
    std::vector<CaptureFrame> frames;
};

TEST_F(CaptureSurfaceTest, IsACaptureRenderOfWhatIsLive) {
    EXPECT_EQ(surface->surfaceId(), QStringLiteral("ndi"));
    EXPECT_EQ(surface->size(), QSize(1920, 1080));
    EXPECT_EQ(
        container.read(live_output::renderCaptureServiceProvider)->acquireSurface().debugLabel(),
        QStringLiteral("capture-ndi"));
    const auto& in = surface->inputs();
    EXPECT_TRUE(in.transparentForVideo);
    EXPECT_FALSE(in.aspect16x9);
    EXPECT_FALSE(in.showPlaceholder);
    EXPECT_TRUE(in.placeholder.isEmpty());
    // The single frame comes from the settle() in the fixture's constructor.
    ASSERT_EQ(frames.size(), 1u);
    // 1920 * 1080 pixels of 4 bytes each.
    EXPECT_EQ(frames[0].rgba.size(), 8'294'400);
}

// Something new going live is captured in the next frame, however shortly
// after the last capture; a repaint of what is live waits out the 67 ms.
TEST_F(CaptureSurfaceTest, ALiveChangeIsCapturedInTheNextFrameARepaintWaitsOutTheThrottle) {
    auto service = container.read(live_output::renderCaptureServiceProvider);
    struct Case {
        const char* name;
        int sinceCaptureMs;
        bool live; // a new verse goes live, else the display settings change
        size_t framesAfterOneFrame;
    };
    // The last column is the number of captures after exactly one pumped frame; by the end of a
    // pass each case has reached one.
    const Case cases[] = {
        {"live change long after a capture", 100, true, 1},
        {"live change right after a capture", 10, true, 1},
        {"repaint right after a capture", 10, false, 0},
    };
    // Declared outside the loop because the repaint case changes it relative to its present value.
    auto settings = display_settings::DisplaySettings::defaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case begins from the same verse, freshly captured, so that sinceCaptureMs counts
        // from a known moment.
        goLive({.liveVerse = verse(QStringLiteral("Before"))});
        settle(); // captured now
        const size_t before = frames.size();
        clock.advance(c.sinceCaptureMs);
        if (c.live) {
            // The text differs from "Before", so this is a new verse and not a repeat of the one
            // already live.
            goLive({.liveVerse = verse(QStringLiteral("%1 ms").arg(c.sinceCaptureMs))});
        } else {
            // Inverts the three colour bytes and leaves alpha alone: 0xFF000000 becomes
            // 0xFFFFFFFF. The settings are thus sure to differ from the ones in use, and the
            // screen stays opaque.
            settings.bgColor ^= 0x00FFFFFF;
            container.notifier(display_settings::displaySettingsNotifierProvider)
                .applyRemote(settings);
        }
        // One pump only: settle() would advance the clock past the throttle and hide the
        // difference between the cases.
        manualFrames()->pumpFrame();
        EXPECT_EQ(frames.size(), before + c.framesAfterOneFrame);
        // The timer runs just when a capture is being held back, which is the repaint case.
        EXPECT_EQ(service->throttleTimerActive(surface->surfaceId()), !c.live);
        if (c.live && frames.size() > before)
            EXPECT_GT(textPixels(frames.back()), 500);
        // Enough time for the held repaint to become due. It then adds its one frame, while a live
        // change, already captured, must add none.
        clock.advance(live_output::RenderCaptureService::kMinIntervalMs);
        manualFrames()->pumpFrame();
        EXPECT_EQ(frames.size(), before + 1); // and no second capture for it
    }
}

// While a live video is live the background video plays nowhere (the live
// one wins), so the broom's background alone is drawn whole, with the
// background video's poster as on the console, and not see-through over a
// video that is not there; without a live video it is see-through again.
TEST_F(CaptureSurfaceTest, UnderALiveVideoTheBroomDrawsTheBackgroundVideosPoster) {
    QTemporaryDir dir;
    const QString poster = dir.filePath(QStringLiteral("poster.png"));
    QImage red(64, 36, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(poster));
    auto settings = display_settings::DisplaySettings::defaults();
    settings.bgMode = display_settings::BackgroundMode::video;
    settings.bgVideoPath = QStringLiteral("/media/loop.mp4");
    settings.bgVideoPosterPath = poster;
    // Without dimming the poster keeps its exact red, which the equality check below relies on.
    settings.bgVideoDimPct = 0;
    container.notifier(display_settings::displaySettingsNotifierProvider).applyRemote(settings);
    // Settles on each call, so every poll by waitUntil advances the clock and draws again; a
    // poster that finishes loading between polls can then appear in the next frame.
    const auto centre = [&] {
        settle();
        return framePixel(frames.back(), 960, 540);
    };
    // Alpha 0 at the centre means that the surface leaves a hole there for the video.
    EXPECT_EQ(centre().alpha(), 0) << "over the playing background video";

    // The video goes live before the background is set to clear: this pair is the state under
    // test, with the content hidden while a live video still exists.
    controller().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    controller().setLiveBg(LiveBg::clear);
    EXPECT_TRUE(waitUntil([&] { return centre() == QColor(255, 0, 0); }, 30000))
        << qPrintable(centre().name(QColor::HexArgb));

    // The background stays on clear; only the live video goes away, and that alone has to make the
    // screen see-through again.
    controller().clearLiveVideo();
    EXPECT_TRUE(waitUntil([&] { return centre().alpha() == 0; }, 30000))
        << qPrintable(centre().name(QColor::HexArgb));
}

TEST_F(CaptureSurfaceTest, APreviewChangeNeitherRebuildsNorCapturesALiveChangeDoes) {
    // Compared relatively, since creating the surface may already have counted builds.
    const int builds = surface->buildCount();
    controller().sendWordToPreview(word());
    settle();
    EXPECT_EQ(surface->buildCount(), builds);
    EXPECT_EQ(frames.size(), 1u);

    goLive({.liveVerse = verse()});
    // Checked before settle(): the rebuild happens as soon as the live state changes, while the
    // capture waits for a frame.
    EXPECT_EQ(surface->buildCount(), builds + 1);
    settle();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_GT(textPixels(frames[1]), 500);
    // The fixture's first frame serves as the control: with nothing live no sample is light, so
    // the count above comes from the verse.
    EXPECT_EQ(textPixels(frames[0]), 0);
}

TEST_F(CaptureSurfaceTest, PlainBackgroundsHideTheContentAndBringItBack) {
    // The pointer is kept so that the end of the test can check for the very same object and not
    // merely an equal verse.
    auto shown = verse();
    goLive({.liveVerse = shown});
    controller().setLiveBg(LiveBg::black);
    // The inputs follow the controller at once; only the pixels need settle().
    EXPECT_EQ(surface->inputs().verse, nullptr);
    EXPECT_EQ(surface->inputs().backgroundOverride, QColor(Qt::black));
    settle();
    EXPECT_EQ(textPixels(frames.back()), 0);
    EXPECT_EQ(framePixel(frames.back(), 960, 540), QColor(0, 0, 0, 255));

    controller().setLiveBg(LiveBg::white);
    settle();
    EXPECT_EQ(framePixel(frames.back(), 960, 540), QColor(255, 255, 255, 255));

    // Clear: the settings' own background, no content.
    auto red = display_settings::DisplaySettings::defaults();
    // The bytes are alpha, red, green, blue, so this is opaque red.
    red.bgColor = 0xFFFF0000;
    container.notifier(display_settings::displaySettingsNotifierProvider).applyRemote(red);
    controller().setLiveBg(LiveBg::clear);
    // Clear differs from black and white in having no override: the verse is gone, but the
    // background colour comes from the settings.
    EXPECT_FALSE(surface->inputs().backgroundOverride.has_value());
    EXPECT_EQ(surface->inputs().verse, nullptr);
    settle();
    EXPECT_EQ(framePixel(frames.back(), 960, 540), QColor(255, 0, 0, 255));

    // Back to live: the same verse again, not sent anew.
    controller().setLiveBg(LiveBg::live);
    EXPECT_EQ(surface->inputs().verse, shown);
    settle();
    EXPECT_GT(textPixels(frames.back()), 500);
}

// The straight bytes a whole redraw of what is live gives.
QByteArray wholeRedraw(CaptureSurface& surface) {
    // Left uninitialised because the transparent fill below writes every pixel before anything is
    // drawn.
    QByteArray pixels(1920 * 1080 * 4, Qt::Uninitialized);
    {
        // The image draws straight into the array's memory. The inner scope ends the painter and
        // the image before the same bytes are converted in place.
        QImage canvas(reinterpret_cast<uchar*>(pixels.data()), 1920, 1080, 1920 * 4,
                      QImage::Format_RGBA8888_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        surface.renderInto(p);
    }
    // The painter works with premultiplied colour and a delivered frame holds straight colour, so
    // half-clear white drawn as (128, 128, 128, 128) must become (255, 255, 255, 128) before the
    // two can be compared.
    live_output::unpremultiplyRgba(pixels);
    return pixels;
}

// Counts a pixel once if any of its four bytes differs. A difference in length is added as missing
// pixels, so an empty array against a full frame gives 2,073,600 and not a false match.
int differentPixels(const QByteArray& a, const QByteArray& b) {
    int count = 0;
    for (qsizetype i = 0; i + 4 <= std::min(a.size(), b.size()); i += 4)
        if (std::memcmp(a.constData() + i, b.constData() + i, 4) != 0)
            ++count;
    return count + int(std::abs(a.size() - b.size()) / 4);
}

TEST_F(CaptureSurfaceTest, FramesKeptFromTheLastOnesReadAsWholeRedraws) {
    // Long and short verses in turn leave nothing of each other behind, in
    // either buffer; other backdrops, a note and a transparent screen read as
    // the whole redraw does.
    const QString longText = QStringLiteral(
        "Then were the king's scribes called at that time in the third month, that is, the "
        "month Sivan, on the three and twentieth day thereof; and it was written according to "
        "all that Mordecai commanded unto the Jews, and to the lieutenants, and the deputies "
        "and rulers of the provinces which are from India unto Ethiopia");
    // Taken before the first step, because the counter also covers frames drawn while the fixture
    // was set up.
    const int before = surface->straightFrames();
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        settle();
        EXPECT_EQ(differentPixels(frames.back().rgba, wholeRedraw(*surface)), 0);
        keep(QImage(reinterpret_cast<const uchar*>(frames.back().rgba.constData()), 1920, 1080,
                    QImage::Format_RGBA8888),
             QStringLiteral("kept-capture-") + QString::fromLatin1(step).replace(' ', '-'));
        // Only the last frame is held, as a sender holds it: the buffer before
        // it goes back to the surface with what it showed.
        frames.erase(frames.begin(), frames.end() - 1);
    };
    goLive({.liveVerse = verse(longText)});
    check("long verse");
    goLive({.liveVerse = verse(QStringLiteral("Jesus wept."))});
    check("short verse");
    goLive({.liveVerse = verse(longText)});
    check("long verse again");
    goLive({.liveVerse = verse(QStringLiteral("Jesus wept."))});
    check("short verse again");
    controller().setLiveBg(LiveBg::white);
    check("white");
    controller().setLiveBg(LiveBg::live);
    check("back to live");
    notes::NoteDisplay note;
    note.plainText = QStringLiteral("Grace is a gift");
    note.delta = Json::array({Json{{"insert", "Grace is a gift\n"}}});
    // The verse is removed first, so that the note set next is the content of the screen.
    goLive({});
    container.notifier(notes::liveNoteTextProvider).set(note);
    check("note");
    auto navy = display_settings::DisplaySettings::defaults();
    navy.bgColor = 0xFF101040;
    container.notifier(display_settings::displaySettingsNotifierProvider).applyRemote(navy);
    check("another colour");
    auto transparent = navy;
    transparent.bgMode = display_settings::BackgroundMode::transparent;
    container.notifier(display_settings::displaySettingsNotifierProvider).applyRemote(transparent);
    // The note has to go as well before the verse returns, or the step would no longer test a
    // verse on a transparent screen.
    container.notifier(notes::liveNoteTextProvider).set(std::nullopt);
    goLive({.liveVerse = verse(longText)});
    check("transparent");
    goLive({.liveVerse = verse(QStringLiteral("Jesus wept."))});
    check("transparent, short");
    const int straight = surface->straightFrames();
    // Ten steps have run so far. The lower bound shows that the comparisons exercised the straight
    // path and did not pass merely because everything was drawn whole.
    EXPECT_GE(straight - before, 10);

    // A half-clear colour reads differently straight and premultiplied:
    // such a screen is drawn whole.
    auto halfClear = navy;
    // Alpha 0x80 is 128 of 255: the straight colour (16, 32, 64) is about (8, 16, 32) when
    // premultiplied, so the two forms are not interchangeable as they are for opaque pixels.
    halfClear.bgColor = 0x80102040;
    container.notifier(display_settings::displaySettingsNotifierProvider).applyRemote(halfClear);
    check("half clear");
    // The frame was correct, yet the counter has not moved: it was produced by the whole redraw.
    EXPECT_EQ(surface->straightFrames(), straight);
}

// A new backdrop is painted into the one kept, not into fresh 8 MB buffers
// (their page faults held the event loop at a go-live on a busy machine),
// and an unchanged one is neither repainted nor refilled.
TEST_F(CaptureSurfaceTest, ANewBackdropReusesTheKeptBuffersAnUnchangedOneIsNotRepainted) {
    goLive({.liveVerse = verse()});
    settle();
    // The upper half of a QImage cache key identifies the pixel buffer, and the lower half changes
    // when the image is modified. Shifting the lower half away lets a repaint pass but catches a
    // newly allocated image.
    const qint64 serial = surface->backdropImage().cacheKey() >> 32;
    // constData() does not detach, so looking at the pointer cannot itself cause the copy this
    // test watches for.
    const char* straight = surface->straightBackdrop().constData();
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        settle();
        EXPECT_EQ(surface->backdropImage().cacheKey() >> 32, serial);
        EXPECT_EQ(surface->straightBackdrop().constData(), straight);
        EXPECT_EQ(differentPixels(frames.back().rgba, wholeRedraw(*surface)), 0);
        frames.erase(frames.begin(), frames.end() - 1);
    };
    controller().setLiveBg(LiveBg::white);
    check("white");
    controller().setLiveBg(LiveBg::black);
    check("black");
    controller().setLiveBg(LiveBg::live);
    check("back to live");
    controller().sendVideoToLive(QStringLiteral("/media/intro.mp4"));
    check("live video");
    controller().clearLiveVideo();
    check("video cleared");

    // The full key this time: with the lower half included, even a repaint into the same buffer
    // would show.
    const qint64 drawn = surface->backdropImage().cacheKey();
    goLive({.liveVerse = verse(QStringLiteral("Jesus wept."))});
    check("another verse");
    EXPECT_EQ(surface->backdropImage().cacheKey(), drawn);
}

TEST_F(CaptureSurfaceTest, FramesOverABackgroundPictureReadAsWholeRedraws) {
    // A picture with no two rows alike: what the last frame drew is put
    // back from the kept backdrop, not filled with one colour.
    QImage picture(1600, 900, QImage::Format_ARGB32);
    // Neighbouring pixels differ in both directions, for example (300, 10) is (44, 10, 54), so a
    // piece of backdrop put back one row or column off shows up in the comparison.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    FakeService service;
    service.on("GET", "/picture.png", FakeResponse::raw(200, bytes, "image/png"));
    const QString address = service.baseUrl() + QStringLiteral("/picture.png");
    auto settings = display_settings::DisplaySettings::defaults();
    settings.bgMode = display_settings::BackgroundMode::image;
    settings.bgImageUrl = address;
    container.notifier(display_settings::displaySettingsNotifierProvider).applyRemote(settings);
    // Asks the cache for the picture ahead of the first verse and waits for it, so that no pass of
    // the loop is captured without the picture.
    painter->images().network(address);
    ASSERT_TRUE(waitUntil(
        [&] { return painter->images().status(address) == media::ImageCache::Status::ready; }));
    const int before = surface->straightFrames();
    const QString texts[] = {
        QStringLiteral("And it was written according to all that Mordecai commanded unto the "
                       "Jews, and to the lieutenants, and the deputies and rulers of the "
                       "provinces which are from India unto Ethiopia"),
        QStringLiteral("Jesus wept.")};
    // Long, short, long, short: each short verse must uncover picture where the long one had text.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        goLive({.liveVerse = verse(texts[i % 2])});
        settle();
        EXPECT_EQ(differentPixels(frames.back().rgba, wholeRedraw(*surface)), 0);
        frames.erase(frames.begin(), frames.end() - 1);
    }
    // One per pass, and exact: a frame drawn whole would match its own redraw but leave this count
    // short.
    EXPECT_EQ(surface->straightFrames() - before, 4);
}

// The four squares in any order over a background picture on the default
// black colour: each frame is what a whole redraw gives. A black screen and
// the picture over black were taken for the same backdrop, so black, then
// back to live left the verse on black (and then the picture under black).
TEST_F(CaptureSurfaceTest, ThePictureComesBackThroughTheFourSquares) {
    QImage picture(320, 180, QImage::Format_ARGB32);
    // A single colour stays the same wherever it is scaled to, so one pixel near the edge can
    // stand for the whole picture.
    picture.fill(QColor(40, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    FakeService service;
    service.on("GET", "/green.png", FakeResponse::raw(200, bytes, "image/png"));
    const QString address = service.baseUrl() + QStringLiteral("/green.png");
    auto settings = display_settings::DisplaySettings::defaults();
    ASSERT_EQ(settings.bgColor, 0xFF000000u) << "the case needs a black colour under the picture";
    settings.bgMode = display_settings::BackgroundMode::image;
    settings.bgImageUrl = address;
    container.notifier(display_settings::displaySettingsNotifierProvider).applyRemote(settings);
    painter->images().network(address);
    ASSERT_TRUE(waitUntil(
        [&] { return painter->images().status(address) == media::ImageCache::Status::ready; }));
    goLive({.liveVerse = verse(QStringLiteral("Jesus wept."))});
    settle();
    // Read from a real frame and not written down as a constant, so the checks below do not depend
    // on how the picture is processed on its way to the screen. The point lies near the left edge,
    // clear of the short centred text.
    const QColor green = framePixel(frames.back(), 60, 540);
    // Rules out a black reference: without this, a picture missing from the start would be
    // compared with itself.
    ASSERT_GT(green.green(), 120);
    // Every order ends on live, so the next one starts from the normal screen without a reset in
    // between.
    const std::vector<std::vector<LiveBg>> orders = {
        {LiveBg::clear, LiveBg::white, LiveBg::black, LiveBg::live},
        {LiveBg::black, LiveBg::live},
        {LiveBg::black, LiveBg::clear, LiveBg::black, LiveBg::live},
        {LiveBg::white, LiveBg::black, LiveBg::clear, LiveBg::live}};
    for (const auto& order : orders)
        for (const LiveBg bg : order) {
            SCOPED_TRACE(int(bg));
            controller().setLiveBg(bg);
            settle();
            EXPECT_EQ(differentPixels(frames.back().rgba, wholeRedraw(*surface)), 0);
            const QColor edge = framePixel(frames.back(), 60, 540);
            // Clear and live both show the settings' picture; they differ only in the verse, which
            // the last check of the pass tells apart.
            const QColor wanted = bg == LiveBg::white   ? QColor(Qt::white)
                                  : bg == LiveBg::black ? QColor(Qt::black)
                                                        : green;
            // name() leaves alpha out; the byte comparison above already covers it.
            EXPECT_EQ(edge.name(), wanted.name());
            // White counts as text because every sample is light. The green does not: (40, 160,
            // 90) has a lightness of 100, below the threshold of 128, so on clear the count stays
            // at zero.
            EXPECT_EQ(textPixels(frames.back()) > 0, bg == LiveBg::live || bg == LiveBg::white);
            frames.erase(frames.begin(), frames.end() - 1);
        }
}

TEST_F(CaptureSurfaceTest, TheLiveWordPageIsClampedToItsCanvasPages) {
    // A copy, because the definitions are appended to this entry and the one from word() should
    // stay as it is.
    auto entry = std::make_shared<verses::WordEntry>(*word());
    verses::WordMeaning meaning;
    meaning.partOfSpeech = QStringLiteral("verb");
    for (int i = 0; i < 40; ++i)
        meaning.definitions.append(verses::WordDefinition{
            QStringLiteral("Definition number %1 that runs long enough to take a whole line "
                           "of the slide and then some more words beyond it.")
                .arg(i + 1),
            {}});
    entry->meanings.append(meaning);
    // The page count is taken for this surface, since how many definitions fit on a page depends
    // on the canvas they are laid out for.
    const int pages = verses::WordEntryView::pageCount(*entry, surface.get());
    // With a single page the first and last index would both be 0, and the two clamps could not be
    // told apart.
    ASSERT_GE(pages, 2);
    // Pages count from zero: with 3 pages this asks for 5 and gets 2, the last one.
    goLive({.liveWord = entry, .liveWordPage = pages + 2});
    EXPECT_EQ(surface->inputs().wordPage, pages - 1);
    goLive({.liveWord = entry, .liveWordPage = -3});
    EXPECT_EQ(surface->inputs().wordPage, 0);
}

} // namespace
} // namespace qv::test
