/*
 * Checks what the live output screen decides and what it paints. Each test fills a
 * DisplayScreenInputs and a DisplaySettings, then either asks the pure steps (screenContent,
 * screenLook, songLayout) for their result or renders into a QImage and samples its pixels.
 * Pictures load asynchronously into the painter's image cache, so the fixture's helpers wait for
 * them before a test renders. At 1920 by 1080 the painted box starts 10 px inside the image, which
 * is why the scans run from 10 to 1910 and from 10 to 1070.
 */
#include "core/ui/paint_util.h"
#include "features/live_output/display_screen_painter.h"
#include "features/live_output/screen_look.h"
#include "features/live_output/song_body.h"
#include "features/media/image_cache.h"
#include "features/verses/widgets/auto_fit_verse_column.h"
#include "screen_fixture.h"

#include "support/fake_service.h"
#include "support/test_util.h"

#include <QBuffer>
#include <QTemporaryDir>

namespace qv::test {
namespace {

using display_settings::BackgroundMode;
using display_settings::DisplaySettings;
using display_settings::LiveSong;
using live_output::DisplayScreenInputs;
using live_output::ScreenContent;

// The buffer writes straight into `bytes`, so the encoded file is complete once save() returns.
// The format has to be named because a QBuffer has no file suffix to derive it from.
QByteArray png(QColor color, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

DisplayScreenInputs captureInputs() {
    DisplayScreenInputs in;
    in.transparentForVideo = true;
    return in;
}

// Adds an HTTP service and a temporary folder as picture sources. Both helpers leave the picture
// ready in the painter's cache, so the next render can draw it at once.
class DisplayScreenTest : public ScreenFixture {
protected:
    // Serves a one-colour picture and waits until the screen has it.
    QString servedImage(QColor color, QSize size = QSize(800, 600)) {
        // The counter gives each picture its own path (/img1.png, /img2.png and so on), so a
        // second picture can't be answered from the cache entry of the first.
        const QString path = QStringLiteral("/img%1.png").arg(++served_);
        // The route must exist before network() below asks for it.
        service.on("GET", path, FakeResponse::raw(200, png(color, size), "image/png"));
        const QString address = service.baseUrl() + path;
        painter->images().network(address);
        // EXPECT rather than ASSERT: the fatal macros return without a value and don't compile in
        // a function that returns a QString.
        EXPECT_TRUE(waitUntil(
            [&] { return painter->images().status(address) == media::ImageCache::Status::ready; }));
        return address;
    }
    QString posterFile(QColor color, QSize size) {
        const QString path = dir.filePath(QStringLiteral("poster%1.png").arg(++served_));
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        image.save(path);
        painter->images().localFile(path);
        EXPECT_TRUE(waitUntil([&] {
            // Local files are looked up under localFileKey(path), not under the bare path, whereas
            // network pictures use their address as it is.
            return painter->images().status(media::localFileKey(path)) ==
                   media::ImageCache::Status::ready;
        }));
        return path;
    }

    FakeService service;
    QTemporaryDir dir;
    // Shared by both helpers. GoogleTest builds a new fixture for each test, so numbering restarts
    // at 1 every time.
    int served_ = 0;
};

TEST_F(DisplayScreenTest, CaptureLeavesTheRimTransparentAndFillsTheRoundedBox) {
    const QImage image = render(captureInputs(), solid(0xFFFF0000));
    keep(image, QStringLiteral("red_box"));
    // These points sit just outside the box or further out. With a 10 px margin the box covers x
    // 10 to 1909 and y 10 to 1069, so 9 is the last column before it and 1910 (1920 - 10) the
    // first one after it.
    for (QPoint rim : {QPoint(0, 0), QPoint(9, 540), QPoint(960, 9), QPoint(1910, 540),
                       QPoint(960, 1070), QPoint(1919, 1079)})
        EXPECT_EQ(qAlpha(image.pixel(rim)), 0) << rim.x() << "," << rim.y();
    EXPECT_EQ(image.pixel(10, 540), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(960, 540), 0xFFFF0000u);
    // The corner is rounded with a radius of 8, anti-aliased.
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
    // The corner arc has its centre at (18, 18). Pixel (12, 12) spans distances of about 7.1 to
    // 8.5 from there, so the radius of 8 crosses it and its alpha is partial. The nearest point of
    // pixel (10, 10) is 9.9 away, fully outside.
    EXPECT_GT(qAlpha(image.pixel(12, 12)), 0);
    EXPECT_LT(qAlpha(image.pixel(12, 12)), 255);
    EXPECT_EQ(qAlpha(image.pixel(18, 18)), 255);
}

TEST_F(DisplayScreenTest, VideoCaptureIsTransparentAndShadowlessTextGetsTheDefaultShadow) {
    DisplaySettings s = DisplaySettings::defaults();
    s.bgMode = BackgroundMode::video;
    s.bgVideoPath = QStringLiteral("/media/loop.mp4");
    s.bgVideoPosterPath = posterFile(Qt::white, QSize(1920, 1080));
    // A shadow size of 0 would leave white text unreadable over a bright video, so the capture
    // look is expected to replace it with 8.
    s.verse.shadowSize = 0;
    s.verse.color = 0xFFFFFFFF;
    DisplayScreenInputs in = captureInputs();
    in.verse = verse();

    // screenLook works out the look without painting, so the replaced shadow can be checked
    // exactly before the pixels are checked roughly.
    const live_output::ScreenLook look = live_output::screenLook(in, s);
    EXPECT_TRUE(look.transparent);
    EXPECT_EQ(look.verse.shadowSize, 8);
    EXPECT_EQ(look.verse.shadowColor, 0xFF000000u);
    ASSERT_EQ(look.verse.textShadows().size(), 1u);
    EXPECT_EQ(look.verse.textShadows()[0].offset, QPointF(0, 2));

    const QImage image = render(in, s);
    keep(image, QStringLiteral("video_capture_verse"));
    // No poster, no dim layer: the box stays transparent beside the text.
    EXPECT_EQ(qAlpha(image.pixel(40, 540)), 0);
    EXPECT_EQ(qAlpha(image.pixel(960, 20)), 0);
    int white = 0, shadow = 0;
    // Every second pixel in both directions is enough: 950 by 530 samples, a quarter of the box.
    for (int y = 10; y < 1070; y += 2)
        for (int x = 10; x < 1910; x += 2) {
            const QRgb px = image.pixel(x, y);
            // pixel() returns colour that isn't multiplied by alpha, so a half transparent black
            // shadow still reads as dark, and opaque white can be told from it by red and alpha
            // together.
            if (qAlpha(px) == 255 && qRed(px) > 240)
                ++white;
            else if (qAlpha(px) > 0 && qAlpha(px) < 200 && qRed(px) < 40)
                ++shadow; // dark, half transparent: the blurred black shadow
        }
    EXPECT_GT(white, 2000);
    EXPECT_GT(shadow, 2000);

    // Outside the capture the same settings show the poster under its dim.
    in.transparentForVideo = false;
    // Only the flag has changed, so the same point that had alpha 0 above must now be opaque.
    EXPECT_FALSE(live_output::screenLook(in, s).transparent);
    EXPECT_EQ(qAlpha(render(in, s).pixel(40, 540)), 255);
}

// The expected order is strongs, word, verse, song, note, none. Each round draws the inputs still
// given, compares them with the expected winner on its own, then removes that winner so the next
// one moves up.
TEST_F(DisplayScreenTest, TheFirstGivenContentWinsInItsOrder) {
    const DisplaySettings s = solid(0xFF000000);
    DisplayScreenInputs all = captureInputs();
    all.strongs = strongs();
    all.word = word();
    all.verse = verse();
    all.song = LiveSong{QStringLiteral("Amazing grace\nhow sweet the sound"), {}, "middle"};
    all.note = notes::NoteDisplay{};
    struct Case {
        ScreenContent drawn;
        std::function<void(DisplayScreenInputs&)> alone;
        std::function<void(DisplayScreenInputs&)> drop;
    };
    // The order of this list is the priority under test: a case placed wrongly fails, because the
    // contents ranked above it haven't been dropped yet.
    const std::vector<Case> cases = {
        {ScreenContent::strongs, [&](auto& in) { in.strongs = all.strongs; },
         [](auto& in) { in.strongs = nullptr; }},
        {ScreenContent::word, [&](auto& in) { in.word = all.word; },
         [](auto& in) { in.word = nullptr; }},
        {ScreenContent::verse, [&](auto& in) { in.verse = all.verse; },
         [](auto& in) { in.verse = nullptr; }},
        {ScreenContent::song, [&](auto& in) { in.song = all.song; },
         [](auto& in) { in.song.reset(); }},
    };
    DisplayScreenInputs given = all;
    for (const Case& c : cases) {
        EXPECT_EQ(live_output::screenContent(given), c.drawn);
        DisplayScreenInputs alone = captureInputs();
        c.alone(alone);
        const QImage both = render(given, s);
        // Whole images are compared, so even one pixel left by a losing content fails the test.
        EXPECT_EQ(both, render(alone, s)) << int(c.drawn);
        // And it draws something.
        EXPECT_GT(pixelsUnlike(both, Qt::black, QRect(10, 10, 1900, 1060)), 1000) << int(c.drawn);
        if (c.drawn == ScreenContent::strongs)
            keep(both, QStringLiteral("all_given_strongs"));
        c.drop(given);
    }
    // Four drops leave just the note. It is checked by choice of content alone and not rendered
    // here.
    EXPECT_EQ(live_output::screenContent(given), ScreenContent::note);
    given.note.reset();
    EXPECT_EQ(live_output::screenContent(given), ScreenContent::none);
}

TEST_F(DisplayScreenTest, ALibraryImageIsDrawnAloneOverEverythingElse) {
    // At 16:9 the picture is slightly narrower in shape than the 1900 by 1060 box. Even fitted
    // whole it would reach from about x 18 to 1902, so the checked area starting at 20 holds
    // nothing but picture.
    const QString green = servedImage(QColor(0, 200, 0), QSize(1600, 900));
    DisplayScreenInputs in;
    in.libraryImage = green;
    in.verse = verse();
    in.showPlaceholder = true;
    in.placeholder = QStringLiteral("Nothing live yet");
    DisplayScreenInputs imageOnly;
    imageOnly.libraryImage = green;
    const QImage image = render(in, solid(0xFF000000));
    keep(image, QStringLiteral("library_image_with_verse"));
    // The verse and the placeholder must change nothing: the picture alone gives the identical
    // image.
    EXPECT_EQ(image, render(imageOnly, solid(0xFF000000)));
    EXPECT_EQ(image.pixel(960, 540), qRgb(0, 200, 0));
    EXPECT_EQ(pixelsUnlike(image, QColor(0, 200, 0), QRect(20, 20, 1880, 1040)), 0);
}

// The override has to win over a background picture that is already loaded; without the wait in
// servedImage, a missing picture could pass for a hidden one.
TEST_F(DisplayScreenTest, ABlackOverrideHidesTheBackgroundImageAndTurnsTextWhite) {
    DisplaySettings s = DisplaySettings::defaults();
    s.bgMode = BackgroundMode::image;
    s.bgImageUrl = servedImage(QColor(0, 200, 0));
    DisplayScreenInputs in;
    in.backgroundOverride = QColor(Qt::black);
    in.word = word();
    const QImage image = render(in, s);
    keep(image, QStringLiteral("black_override_word"));
    EXPECT_EQ(image.pixel(30, 540), 0xFF000000u);
    int white = 0, green = 0;
    for (int y = 10; y < 1070; y += 2)
        for (int x = 10; x < 1910; x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 230 && c.green() > 230 && c.blue() > 230)
                ++white;
            // White, grey and black have equal channels, so text and its smoothed edges never
            // count as green, while the picture's (0, 200, 0) does.
            if (c.green() > c.red() + 40)
                ++green;
        }
    EXPECT_GT(white, 300);
    EXPECT_EQ(green, 0);
}

// The switch lies at a luminance of 0.5, between the neighbouring greys 187 and 188. A darker base
// gets white text, a lighter one black, and the muted colour is the same colour at a lower alpha:
// 179 of 255 (about 70 %) for white, 138 (about 54 %) for black.
TEST_F(DisplayScreenTest, TheBaseColoursLuminancePicksTheTextColours) {
    struct Case {
        QRgb base;
        QColor text;
        int mutedAlpha;
    };
    const std::vector<Case> cases = {
        {0xFFBBBBBB, Qt::white, 179}, // 187: luminance 0.497
        {0xFFBCBCBC, Qt::black, 138}, // 188: luminance 0.503
        {0xFFFFFFFF, Qt::black, 138},
        {0xFF000000, Qt::white, 179},
    };
    // The tolerance is far smaller than the step of 0.006 between the two greys, so a slightly
    // different formula can't pass unnoticed.
    EXPECT_NEAR(live_output::relativeLuminance(QColor(187, 187, 187)), 0.497, 0.0005);
    EXPECT_NEAR(live_output::relativeLuminance(QColor(188, 188, 188)), 0.503, 0.0005);
    for (const Case& c : cases) {
        DisplayScreenInputs in;
        in.word = word();
        const live_output::ScreenLook look = live_output::screenLook(in, solid(c.base));
        EXPECT_EQ(look.text, c.text) << Qt::hex << c.base;
        EXPECT_EQ(look.muted.alpha(), c.mutedAlpha) << Qt::hex << c.base;
        EXPECT_EQ(look.muted.rgb() & 0xFFFFFF, c.text.rgb() & 0xFFFFFF);
        // The word's title is drawn in the text colour.
        const QImage image = render(in, solid(c.base));
        EXPECT_GT(pixelsUnlike(image, QColor::fromRgba(c.base), QRect(10, 10, 1900, 1060)), 500);
        int textLike = 0;
        for (int y = 10; y < 1070; y += 2)
            for (int x = 10; x < 1910; x += 2)
                if (image.pixelColor(x, y) == c.text)
                    ++textLike;
        EXPECT_GT(textLike, 200) << Qt::hex << c.base;
    }
}

// The dim is clamped to 0 to 100 and darkens towards black. For 35 white becomes 255 * 0.65 =
// 165.75, so 166; 150 counts as 100 and gives 0; -5 counts as 0 and leaves 255.
TEST_F(DisplayScreenTest, APosterIsDimmedByTheClampedPercentage) {
    DisplaySettings s = DisplaySettings::defaults().copyWith(
        {.bgMode = BackgroundMode::video, .bgColor = 0xFF0000FFu});
    s.bgVideoPath = QStringLiteral("/media/loop.mp4");
    // Smaller than the screen, and narrower: scaled up to the screen's
    // height, as the video plays across it, and centred.
    s.bgVideoPosterPath = posterFile(Qt::white, QSize(360, 640));
    struct Case {
        int dim;
        int centre;
    };
    for (const Case& c : std::vector<Case>{{35, 166}, {150, 0}, {-5, 255}, {0, 255}}) {
        s.bgVideoDimPct = c.dim;
        const QImage image = render(DisplayScreenInputs{}, s);
        if (c.dim == 35)
            keep(image, QStringLiteral("poster_dim_35"));
        const QColor centre = image.pixelColor(960, 540);
        EXPECT_NEAR(centre.red(), c.centre, 1) << c.dim;
        EXPECT_EQ(centre.red(), centre.blue()) << c.dim;
        // At the box's height of 1060 the 360 by 640 poster is about 596 wide, from x 662 to 1258.
        // So x 680 is still on it, near its left edge, and x 300 below is well beside it.
        for (const QPoint at : {QPoint(960, 16), QPoint(960, 1063), QPoint(680, 540)})
            EXPECT_EQ(image.pixelColor(at), centre) << c.dim << " at " << at.x() << "," << at.y();
        // Beside the poster the background colour shows, under the same dim.
        const QColor beside = image.pixelColor(300, 540);
        // The white poster would bring red with it, so red 0 shows that only the blue background
        // lies here.
        EXPECT_EQ(beside.red(), 0);
        EXPECT_NEAR(beside.blue(), c.centre, 1) << c.dim;
    }
}

TEST_F(DisplayScreenTest, SongChunksArePlacedByTheirAlignment) {
    const DisplaySettings s = solid(0xFF000000);
    const QRectF area(58, 32, 1804, 1016);
    live_output::ScreenLook look = live_output::screenLook({}, s);
    const QString text =
        QStringLiteral("Amazing grace how sweet the sound\nThat saved a wretch like me");
    auto layout = [&](const char* alignment) {
        return live_output::songLayout(area, LiveSong{text, {}, QString::fromLatin1(alignment)},
                                       look);
    };
    const auto top = layout("top");
    EXPECT_LE(top.box.bottom(), area.top() + 203.2 + 0.01);
    EXPECT_GE(top.box.top(), area.top() + 20 - 0.01);
    EXPECT_GE(top.box.left(), area.left() + 60 - 0.01);
    // Scaled until the band's height (less its inset) is used up.
    EXPECT_NEAR(top.box.height(), 203.2 - 20, 0.5);
    const auto lower = layout("lowerThirds");
    EXPECT_NEAR(lower.box.bottom(), area.bottom() - 20, 0.5);
    EXPECT_GE(lower.box.top(), area.bottom() - 203.2 - 0.01);
    const auto fill = layout("fill");
    // The text keeps its proportions, so just one side needs to reach its limit: 1724 wide or 936
    // high, which is the area less 40 px on each side.
    EXPECT_TRUE(std::abs(fill.box.width() - (area.width() - 80)) < 0.5 ||
                std::abs(fill.box.height() - (area.height() - 80)) < 0.5);
    // Scaled up as well as down.
    const auto shortFill = live_output::songLayout(
        area, LiveSong{QStringLiteral("Amen"), {}, QStringLiteral("fill")}, look);
    // A single short word runs out of width before height, so here the limiting side is known.
    EXPECT_GT(shortFill.scale, 2);
    EXPECT_NEAR(shortFill.box.width(), area.width() - 80, 0.5);
    const auto middle = layout("middle");
    // Middle text isn't scaled to fit, which is why a long chunk can run past the area, as the
    // overflow test shows.
    EXPECT_EQ(middle.scale, 1);
    EXPECT_NEAR(middle.box.center().y(), area.center().y(), 0.5);

    // Drawn: the top band holds all the text, nothing below it.
    DisplayScreenInputs in;
    in.song = LiveSong{text, {}, QStringLiteral("top")};
    const QImage image = render(in, s);
    keep(image, QStringLiteral("song_top"));
    EXPECT_GT(pixelsUnlike(image, Qt::black, QRect(10, 10, 1900, 260)), 1000);
    // The top band ends at 235.2, so from 270 down the image must be plain black. For lowerThirds
    // the empty part ends at 810, above that band's start at 844.8.
    EXPECT_EQ(pixelsUnlike(image, Qt::black, QRect(20, 270, 1880, 790)), 0);
    in.song->alignment = QStringLiteral("lowerThirds");
    const QImage lowerImage = render(in, s);
    keep(lowerImage, QStringLiteral("song_lower_thirds"));
    EXPECT_EQ(pixelsUnlike(lowerImage, Qt::black, QRect(20, 20, 1880, 790)), 0);
    EXPECT_GT(pixelsUnlike(lowerImage, Qt::black, QRect(10, 820, 1900, 250)), 1000);
}

// Fourteen lines at an unchanged scale are taller than the screen's area, so the clip to the box
// is what keeps them off the transparent rim.
TEST_F(DisplayScreenTest, AMiddleChunkTooLargeForTheAreaIsCutByTheBox) {
    DisplayScreenInputs in;
    QStringList lines;
    for (int i = 0; i < 14; ++i)
        lines << QStringLiteral("Line %1 of a very long chorus").arg(i + 1);
    in.song = LiveSong{lines.join(QLatin1Char('\n')), {}, QStringLiteral("middle")};
    const QImage image = render(in, solid(0xFF000000));
    keep(image, QStringLiteral("song_middle_overflow"));
    // Text right up to the box's edges, the rim untouched.
    EXPECT_GT(pixelsUnlike(image, Qt::black, QRect(10, 10, 1900, 40)), 100);
    EXPECT_EQ(qAlpha(image.pixel(960, 5)), 0);
    EXPECT_EQ(qAlpha(image.pixel(960, 1075)), 0);
}

TEST_F(DisplayScreenTest, AVerseIsFittedBetweenItsFloorAndItsStyleSize) {
    const DisplaySettings s = solid(0xFF000000);
    DisplayScreenInputs in;
    in.verse = verse(QStringLiteral(
        "Then were the king's scribes called at that time in the third month, that is, the "
        "month Sivan, on the three and twentieth day thereof; and it was written according to "
        "all that Mordecai commanded unto the Jews, and to the lieutenants, and the deputies "
        "and rulers of the provinces which are from India unto Ethiopia, an hundred twenty and "
        "seven provinces, unto every province according to the writing thereof, and unto every "
        "people after their language, and to the Jews according to their writing, and "
        "according to their language."));
    const QImage longVerse = render(in, s);
    keep(longVerse, QStringLiteral("verse_longest"));
    // placement() describes the last verse laid out, so it must be read after the render it
    // belongs to and before the next one.
    const auto sizes = painter->verseColumn().placement().sizes;
    EXPECT_LT(sizes.verse, s.verse.size);
    // 36 is the floor: however long the verse, its text isn't made smaller than this.
    EXPECT_GE(sizes.verse, 36);
    in.verse = verse(QStringLiteral("Jesus wept."));
    const QImage shortVerse = render(in, s);
    keep(shortVerse, QStringLiteral("verse_short"));
    EXPECT_EQ(painter->verseColumn().placement().sizes.verse, s.verse.size);
    // The reference (yellow by default) stands above the verse.
    const auto placement = painter->verseColumn().placement();
    EXPECT_LT(placement.referenceRect.bottom(), placement.verseRect.top());
    int yellow = 0;
    for (int y = 10; y < 1070; y += 2)
        for (int x = 10; x < 1910; x += 2) {
            const QColor c = shortVerse.pixelColor(x, y);
            // High red and green with low blue picks out the reference; white verse text fails on
            // blue.
            if (c.red() > 200 && c.green() > 150 && c.blue() < 80)
                ++yellow;
        }
    EXPECT_GT(yellow, 300);
}

TEST_F(DisplayScreenTest, FramingTo16By9AndThePlaceholder) {
    DisplayScreenInputs in;
    in.aspect16x9 = true;
    in.showPlaceholder = true;
    in.placeholder = QStringLiteral("Select a verse, word, or song to preview");
    const QImage image = render(in, solid(0xFF000000), QSize(1000, 1000));
    keep(image, QStringLiteral("placeholder_16x9"));
    // The 16:9 box is 1000 by 562.5, centred: 218.75 above and below.
    EXPECT_EQ(qAlpha(image.pixel(500, 200)), 0);
    // 240 is below the frame's top edge plus the 10 px margin (228.75), and 790 is past the
    // frame's bottom edge at 781.25.
    EXPECT_EQ(image.pixel(500, 240), 0xFF000000u);
    EXPECT_EQ(qAlpha(image.pixel(500, 790)), 0);
    // The placeholder in the muted white, centred.
    EXPECT_GT(pixelsUnlike(image, Qt::black, QRect(100, 480, 800, 40)), 50);
    const live_output::ScreenLook look = live_output::screenLook(in, solid(0xFF000000));
    EXPECT_EQ(look.muted, QColor(255, 255, 255, 179));

    // Without showPlaceholder only the coloured box is drawn.
    in.showPlaceholder = false;
    EXPECT_EQ(pixelsUnlike(render(in, solid(0xFF000000), QSize(1000, 1000)), Qt::black,
                           QRect(20, 240, 960, 520)),
              0);
}

// In a screen as small as a short console row leaves the preview (186 by 105)
// the placeholder shrinks until it stands whole inside the screen, and says
// where it went, so the look check sees a cut one.
TEST_F(DisplayScreenTest, ThePlaceholderStaysWholeInASmallScreen) {
    DisplayScreenInputs in;
    in.aspect16x9 = true;
    in.showPlaceholder = true;
    in.placeholder = QStringLiteral("Select a verse, word, or song to preview");
    std::vector<ui::PaintedText> told;
    // The listener is global and captures `told` by reference. The previous one is put back right
    // after the render, or later painting would write into a vector that no longer exists.
    const auto previous =
        ui::setPaintedTextListener([&](const ui::PaintedText& t) { told.push_back(t); });
    const QImage image = render(in, solid(0xFF000000), QSize(186, 105));
    ui::setPaintedTextListener(previous);
    keep(image, QStringLiteral("placeholder_small"));
    const auto placeholder = std::find_if(told.begin(), told.end(), [&](const ui::PaintedText& t) {
        return t.text == in.placeholder;
    });
    // Must be fatal: the lines below dereference the iterator.
    ASSERT_NE(placeholder, told.end());
    // Half a pixel of slack on each side allows for rounding in the measured text.
    EXPECT_TRUE(placeholder->box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(placeholder->drawn))
        << "drawn " << placeholder->drawn.height() << " high in a box of "
        << placeholder->box.height();
    EXPECT_TRUE(QRectF(0, 0, 186, 105).contains(placeholder->box));
}

} // namespace
} // namespace qv::test
