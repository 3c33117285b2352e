/*
 * Checks that a fitted verse column, painted by paintVerseColumn, matches the same text laid out
 * again run by run. Both renders take their rectangles and font sizes from the column's placement
 * and start from the same black frame, so they can be compared as whole images. The test walks
 * through alignment, underline, bracket and shadow settings.
 */
#include "features/live_output/verse_body.h"

#include "features/display_settings/display_settings.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using namespace qv;
using namespace qv::live_output;

// Serves both as the frame size and as the size the column is fitted to, so the placement's
// rectangles can be used directly as image coordinates.
constexpr QSize kVerseArea(1804, 1016);

QImage blankFrame() {
    QImage image(kVerseArea, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// The column as drawn from runs laid out afresh at the placement's sizes.
QImage drawnAfresh(const verses::AutoFitVerseColumn& column, const ScreenLook& look) {
    QImage image = blankFrame();
    QPainter p(&image);
    GlyphText glyphs;
    const auto& pl = column.placement();
    const auto& in = column.inputs();
    // The placement's size replaces the style's own, because the column may have shrunk the text
    // to fit.
    QFont reference = column.mergedReferenceStyle().withSize(pl.sizes.reference).font();
    reference.setUnderline(look.reference.underline);
    paintTextRuns(p, pl.referenceRect, {verses::KjvRun{in.reference, 0, false, false, false}},
                  reference, QColor::fromRgba(look.reference.color), in.referenceAlign, 0,
                  entryShadows(look.reference.textShadows()), glyphs);
    const ui::TextStyle verse = column.mergedVerseStyle();
    QFont verseFont = verse.withSize(pl.sizes.verse).font();
    verseFont.setUnderline(look.verse.underline);
    // The runs are built with the column's own italics flag, so the bracketed "[is]" is split here
    // under the same setting as in the column.
    paintTextRuns(p, pl.verseRect, verses::kjvBuildRuns(in.verseText, in.showKjvItalics), verseFont,
                  QColor::fromRgba(look.verse.color), in.verseAlign, verse.height.value_or(0),
                  entryShadows(look.verse.textShadows()), glyphs);
    return image;
}

TEST(VerseBody, TheColumnDrawsAsRunsLaidOutAfresh) {
    ui::loadAppFonts();
    verses::VerseRef verse;
    verse.book = QStringLiteral("Psalms");
    verse.chapter = 23;
    verse.verse = 1;
    verse.version = QStringLiteral("KJV");
    // Six repeats of a 45-character sentence give 270 characters, enough to force the fit below
    // the base size, which the test asserts further down.
    verse.text = QStringLiteral("The LORD [is] my shepherd; I shall not want. ").repeated(6);
    struct Case {
        const char* name;
        display_settings::TextAlign align;
        bool underline;
        bool italics;
        double shadowSize;
    };
    const Case cases[] = {
        {"centred, with shadows", display_settings::TextAlign::center, false, true, 4},
        {"justified", display_settings::TextAlign::justify, false, true, 0},
        {"brackets upright, left", display_settings::TextAlign::left, false, false, 0},
        {"underlined", display_settings::TextAlign::center, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display_settings::DisplaySettings settings = display_settings::DisplaySettings::defaults();
        settings.verse.textAlign = c.align;
        settings.verse.underline = c.underline;
        // A shadow of a colour the backdrop does not have, which shows.
        settings.verse.shadowColor = 0xB3FF0000;
        settings.verse.shadowSize = c.shadowSize;
        settings.reference.shadowColor = 0xB3FF0000;
        settings.reference.shadowSize = c.shadowSize;
        // The look is worked out from the settings, so it has to come after the changes above.
        const ScreenLook look = screenLook({}, settings);
        verses::AutoFitVerseColumn column;
        column.setInputs(verseColumnInputs(verse, look, c.italics));
        column.resize(kVerseArea);
        // If the text fitted at its base size, a painter that ignored the fitted size would pass
        // unnoticed.
        ASSERT_LT(column.placement().sizes.verse, column.baseVerseSize());

        QImage drawn = blankFrame();
        {
            // The inner scope ends the painter before the image is read for the comparison.
            QPainter p(&drawn);
            GlyphText glyphs;
            paintVerseColumn(p, {0, 0}, column, look, glyphs);
        }
        const QImage afresh = drawnAfresh(column, look);
        // The match is exact to the pixel. Two blank frames would match as well, which is why the
        // next check is needed.
        EXPECT_EQ(drawn, afresh);
        // Something was drawn in the verse's rectangle.
        EXPECT_NE(drawn.copy(column.placement().verseRect.toAlignedRect()),
                  blankFrame().copy(column.placement().verseRect.toAlignedRect()));
    }
}

} // namespace
