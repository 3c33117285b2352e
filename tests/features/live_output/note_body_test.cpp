/*
 * Checks how a note is turned into text on the live screen, from the scaling of its rich-text
 * sizes to the pixels that come out. Two tests call the scaling and the size search directly, with
 * no screen drawn. The other three fill a DisplayScreenInputs, render a whole screen through the
 * fixture and measure the rows and colours of the resulting image. Those that read the painter's
 * placement do so after the render, since it describes the note drawn last.
 */
#include "features/live_output/note_body.h"
#include "features/live_output/screen_look.h"
#include "screen_fixture.h"

namespace qv::test {
namespace {

using display_settings::DisplaySettings;
using live_output::DisplayScreenInputs;
using notes::NoteDisplay;
using notes::NoteVerticalAlign;

// With the default empty ops the note carries plain text only, the case in which the drawing has
// to fall back on it.
NoteDisplay note(QString text, Json ops = Json::array(),
                 NoteVerticalAlign align = NoteVerticalAlign::middle) {
    NoteDisplay n;
    n.plainText = std::move(text);
    n.delta = std::move(ops);
    n.verticalAlign = align;
    return n;
}

class NoteBodyTest : public ScreenFixture {
protected:
    // Rows holding pixels unlike the base colour, clear of the rounded corners.
    static std::pair<int, int> inkRows(const QImage& image, QColor base) {
        // The pair stays at -1, -1 when no row holds ink, so a caller can tell an empty screen
        // from text near the top.
        int first = -1, last = -1;
        for (int y = 12; y < image.height() - 12; ++y)
            if (pixelsUnlike(image, base, QRect(30, y, image.width() - 60, 1)) > 0) {
                // The first inked row is kept and the last one moves on, so the span of several
                // lines includes the gaps between them.
                if (first < 0)
                    first = y;
                last = y;
            }
        return {first, last};
    }
};

TEST_F(NoteBodyTest, SizeAttributesScaleWithTheNoteSize) {
    struct Case {
        Json op;
        Json expected;
    };
    // The factor used below is 60 / 16 = 3.75, so 24 becomes 90, written as a string whether it
    // came as "24" or as a number. Attributes that are empty or no object are dropped, while a
    // named size, a negative one and an op that is no object pass through unchanged. 2147483648 is
    // one past the largest 32-bit integer.
    const std::vector<Case> cases = {
        {{{"insert", "a"}, {"attributes", {{"size", "24"}}}},
         {{"insert", "a"}, {"attributes", {{"size", "90"}}}}},
        {{{"insert", "a"}, {"attributes", {{"size", 24}, {"bold", true}}}},
         {{"insert", "a"}, {"attributes", {{"size", "90"}, {"bold", true}}}}},
        {{{"insert", "a"}, {"attributes", {{"size", "large"}}}},
         {{"insert", "a"}, {"attributes", {{"size", "large"}}}}},
        {{{"insert", "a"}, {"attributes", Json::object()}}, {{"insert", "a"}}},
        {{{"insert", "a"}, {"attributes", "odd"}}, {{"insert", "a"}}},
        {Json("not an object"), Json("not an object")},
        // Sizes past the integer range are drawn at the largest size; others
        // the layout refuses stay as they came.
        {{{"insert", "a"}, {"attributes", {{"size", 1e308}}}},
         {{"insert", "a"}, {"attributes", {{"size", "1000"}}}}},
        {{{"insert", "a"}, {"attributes", {{"size", "3e9"}}}},
         {{"insert", "a"}, {"attributes", {{"size", "1000"}}}}},
        {{{"insert", "a"}, {"attributes", {{"size", 2147483648.0}}}},
         {{"insert", "a"}, {"attributes", {{"size", "1000"}}}}},
        {{{"insert", "a"}, {"attributes", {{"size", -3}}}},
         {{"insert", "a"}, {"attributes", {{"size", -3}}}}},
    };
    for (const Case& c : cases) {
        // A note size of 60 is a factor of 60 / 16.
        const Json out = live_output::scaledNoteOps(Json::array({c.op}), 60.0 / 16);
        // The whole array is compared, so an op lost or added fails as well as a wrong size.
        EXPECT_EQ(out, Json::array({c.expected})) << c.op.dump();
    }
}

TEST_F(NoteBodyTest, TheSizeSearchFindsTheLargestSizeThatFits) {
    auto style = DisplaySettings::defaults().verse.copyWith({.size = 120});
    const QString shortText = QStringLiteral("Grace");
    // One short word fits the box at the full 120, so the search ends at its upper limit.
    EXPECT_EQ(live_output::noteFontSize(shortText, style, 1756, 984), 120);
    // Unbounded: the style's size without a search.
    EXPECT_EQ(live_output::noteFontSize(QString(5000, QLatin1Char('x')), style, 100), 120);
    // A verse size of 10 searches only 10, even when nothing fits.
    EXPECT_EQ(live_output::noteFontSize(shortText, style.copyWith({.size = 10}), 1756, 1), 10);

    // Thirty lines in 984 px leave about 32 px each; at 40 px they would need 1200, hence the
    // upper bound of 40 below.
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("Point %1: walk in the light as he is in the light").arg(i);
    const int size = live_output::noteFontSize(lines.join(QLatin1Char('\n')), style, 1756, 984);
    EXPECT_GE(size, 14);
    EXPECT_LT(size, 40);
    // Fewer lines get a larger size.
    lines = lines.mid(0, 10);
    EXPECT_GT(live_output::noteFontSize(lines.join(QLatin1Char('\n')), style, 1756, 984), size);
}

TEST_F(NoteBodyTest, ANoteIsDrawnInTheScreensTextColourAndPlacedByItsAlignment) {
    // A red verse style on white: the note is black, the colour of the
    // screen's text, never red.
    const DisplaySettings s =
        solid(0xFFFFFFFF)
            .copyWith({.verse = DisplaySettings::defaults().verse.copyWith({.color = 0xFFFF0000})});
    // The rows are collected for each alignment first, because the checks after the loop compare
    // one alignment with another.
    std::map<NoteVerticalAlign, std::pair<int, int>> rows;
    for (const auto align :
         {NoteVerticalAlign::top, NoteVerticalAlign::middle, NoteVerticalAlign::lowerThirds}) {
        DisplayScreenInputs in;
        in.note = note(QStringLiteral("Walk in the light"),
                       Json::array({Json{{"insert", "Walk in the light\n"}}}), align);
        const QImage image = render(in, s);
        keep(image, QStringLiteral("note_%1").arg(notes::noteVerticalAlignName(align)));
        rows[align] = inkRows(image, Qt::white);
        int red = 0, dark = 0;
        // Every second pixel is sampled both ways, so a count of 200 stands for roughly 800 pixels
        // of text.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 100;
                // Full alpha is required because a transparent pixel also reads as zero in red and
                // green and would pass for black text.
                dark += c.alpha() == 255 && c.red() < 60 && c.green() < 60;
            }
        EXPECT_EQ(red, 0);
        EXPECT_GT(dark, 200);
    }
    const auto [topFirst, topLast] = rows[NoteVerticalAlign::top];
    const auto [midFirst, midLast] = rows[NoteVerticalAlign::middle];
    const auto [lowFirst, lowLast] = rows[NoteVerticalAlign::lowerThirds];
    // Also catches the -1 of an image without ink, which would satisfy the upper bound alone.
    ASSERT_GT(topFirst, 0);
    EXPECT_LT(topFirst, 140);
    EXPECT_NEAR((midFirst + midLast) / 2.0, 540, 40);
    EXPECT_GT(lowLast, 940);
    EXPECT_GT(lowFirst, midFirst);
}

TEST_F(NoteBodyTest, PlainTextStandsInForMissingOrUnreadableRichText) {
    const DisplaySettings s = solid(0xFF000000);
    // An empty list, then a list whose one op retains but inserts nothing: neither yields text of
    // its own.
    for (const Json& ops : {Json::array(), Json::array({Json{{"retain", 3}}})}) {
        DisplayScreenInputs in;
        in.note = note(QStringLiteral("Faith comes by hearing"), ops);
        const QImage image = render(in, s);
        EXPECT_GT(pixelsUnlike(image, Qt::black, QRect(10, 10, 1900, 1060)), 2000) << ops.dump();
        // One line at the full verse size.
        const double size = s.verse.size;
        EXPECT_EQ(painter->noteBody().placement().fontSize, int(size));
        const auto [first, last] = inkRows(image, Qt::black);
        // The ink of a single line stays near the font size; a wrapped second line would push the
        // span past 1.6 times that size.
        EXPECT_GT(last - first, size * 0.6);
        EXPECT_LT(last - first, size * 1.6);
    }
}

TEST_F(NoteBodyTest, AScaledSizeAttributeDrawsLargerAndTheCaptureShadowsTheNote) {
    DisplayScreenInputs in;
    // The screen is left transparent where nothing is drawn, so the rows below are measured
    // against a fully transparent base.
    in.transparentForVideo = true;
    const DisplaySettings video = DisplaySettings::defaults().copyWith(
        {.bgMode = display_settings::BackgroundMode::video,
         .verse = DisplaySettings::defaults().verse.copyWith({.size = 32})});
    in.note = note(QStringLiteral("Big"),
                   Json::array({Json{{"insert", "Big"}, {"attributes", {{"size", "32"}}}},
                                Json{{"insert", "\n"}}}));
    const QImage image = render(in, video);
    keep(image, QStringLiteral("note_capture_shadow"));
    // "size" 32 at a note size of 32 becomes 64 px.
    EXPECT_EQ(painter->noteBody().placement().fontSize, 32);
    const auto [first, last] = inkRows(image, QColor(0, 0, 0, 0));
    EXPECT_GT(last - first, 50);
    // White text with a black blurred shadow on a transparent screen: some
    // pixels are dark and partly transparent.
    int shadow = 0, white = 0;
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // pixelColor gives straight colour, so the soft edge of a white letter on nothing
            // still reads as bright; dark and partly transparent together point to the shadow.
            shadow += c.alpha() > 10 && c.alpha() < 250 && c.red() < 40;
            white += c.alpha() == 255 && c.red() > 240;
        }
    EXPECT_GT(shadow, 100);
    EXPECT_GT(white, 100);
}

} // namespace
} // namespace qv::test
