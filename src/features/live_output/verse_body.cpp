/*
 * Turns the display settings of a screen look into what the verse column needs for fitting, and
 * paints the fitted column with the same look. verseColumnInputs supplies the texts, styles,
 * alignments and size limits; paintVerseColumn then reads the finished placement and draws the
 * reference first and the verse after it. Both go through paintTextRuns, except a verse whose
 * ready layout can be drawn as it stands. Nothing is kept between calls here: the glyph cache
 * belongs to the caller and is passed through.
 */
#include "features/live_output/verse_body.h"

#include "core/ui/paint_util.h"
#include "features/verses/widgets/kjv_formatted_text.h"

#include <QPainter>
#include <QTextLayout>

namespace qv::live_output {

using display_settings::TextAlign;
using display_settings::TextStyleSettings;
using display_settings::VerseVerticalAlign;

// Underline and shadows are not carried over, so whoever paints has to take them from the settings
// again, as paintVerseColumn does.
ui::TextStyle displayTextStyle(const TextStyleSettings& style, std::optional<double> lineHeight) {
    ui::TextStyle out;
    out.family = style.fontFamily;
    out.fontSize = style.size;
    out.fontWeight = int(style.fontWeightValue());
    out.color = QColor::fromRgba(style.color);
    out.italic = style.italic;
    out.height = lineHeight;
    return out;
}

Qt::Alignment horizontalAlignment(TextAlign align) {
    switch (align) {
    case TextAlign::left:
        return Qt::AlignLeft;
    case TextAlign::right:
        return Qt::AlignRight;
    case TextAlign::justify:
        return Qt::AlignJustify;
    // Leaves the switch instead of returning, so that a value outside the enum is centred too.
    case TextAlign::center:
        break;
    }
    return Qt::AlignHCenter;
}

std::vector<verses::EntryTextShadow>
entryShadows(const std::vector<display_settings::TextShadow>& shadows) {
    std::vector<verses::EntryTextShadow> out;
    for (const auto& s : shadows)
        out.push_back({s.color, s.offset, s.blurRadius});
    return out;
}

namespace {

verses::VerticalAlign verticalAlignment(VerseVerticalAlign align) {
    switch (align) {
    case VerseVerticalAlign::top:
        return verses::VerticalAlign::top;
    case VerseVerticalAlign::bottom:
        return verses::VerticalAlign::bottom;
    case VerseVerticalAlign::middle:
        break;
    }
    return verses::VerticalAlign::middle;
}

QFont withUnderline(QFont font, bool underline) {
    font.setUnderline(underline);
    return font;
}

} // namespace

// Of rect, just the width and the top left corner are used. The height is not checked, so the
// caller must have fitted the text to it beforehand.
void paintTextRuns(QPainter& p, const QRectF& rect, const std::vector<verses::KjvRun>& runs,
                   const QFont& font, const QColor& color, Qt::Alignment align, double lineHeight,
                   const std::vector<verses::EntryTextShadow>& shadows, GlyphText& glyphs) {
    QTextLayout layout;
    verses::kjvPrepareLayout(layout, runs, font);
    verses::kjvLayoutLines(layout, rect.width(), align, lineHeight);
    glyphs.draw(p, layout, rect.topLeft(), color, shadows);
    // A word wider than the screen's line is split with a hyphen, as in the
    // console's own verse text.
    p.save();
    // Same order as the text itself: the shadow copies first, the text colour last, so that no
    // shadow covers a hyphen.
    for (const auto& s : shadows) {
        p.setPen(s.color);
        ui::drawSplitHyphens(p, layout, rect.topLeft() + s.offset);
    }
    p.setPen(color);
    ui::drawSplitHyphens(p, layout, rect.topLeft());
    p.restore();
}

verses::AutoFitVerseInputs verseColumnInputs(const verses::VerseRef& verse, const ScreenLook& look,
                                             bool showKjvItalics) {
    verses::AutoFitVerseInputs in;
    in.reference = verse.displayRef();
    in.referenceStyle = displayTextStyle(look.reference, std::nullopt);
    in.referenceAlign = horizontalAlignment(look.reference.textAlign);
    in.verseText = verse.text;
    // This line height comes back through the column's merged verse style when the verse is
    // painted, so fitting and painting must agree on it.
    in.verseStyle = displayTextStyle(look.verse, 1.25);
    in.verseAlign = horizontalAlignment(look.verse.textAlign);
    in.minVerseFontSize = 36;
    in.minReferenceFontSize = 32;
    in.gap = 24;
    in.verseVerticalAlign = verticalAlignment(look.verse.verticalAlign);
    in.referenceVerticalAlign = verticalAlignment(look.reference.verticalAlign);
    in.showKjvItalics = showKjvItalics;
    return in;
}

namespace {

// The shadows that can show: one of the plain backdrop's own colour cannot,
// since the reference and the verse never overlap and every shadow is drawn
// before the text.
std::vector<verses::EntryTextShadow> visibleShadows(const TextStyleSettings& style,
                                                    const ScreenLook& look) {
    std::vector<verses::EntryTextShadow> out = entryShadows(style.textShadows());
    if (look.plainBackdrop)
        std::erase_if(out, [&](const verses::EntryTextShadow& s) {
            // The mask drops the alpha, so strength does not matter: a half-transparent black
            // shadow on a black backdrop compares 0 with 0 and is removed. Without a plain
            // backdrop the whole list stays.
            return (s.color.rgb() & 0xFFFFFF) == (*look.plainBackdrop & 0xFFFFFF);
        });
    return out;
}

} // namespace

void paintVerseColumn(QPainter& p, QPointF origin, const verses::AutoFitVerseColumn& column,
                      const ScreenLook& look, GlyphText& glyphs) {
    const verses::AutoFitVerseColumn::Placement& pl = column.placement();
    // The merged styles do not decide the size: each is given the fitted size from the placement
    // before its font is made.
    const ui::TextStyle reference = column.mergedReferenceStyle();
    const ui::TextStyle verse = column.mergedVerseStyle();
    const verses::AutoFitVerseInputs& in = column.inputs();
    p.save();
    // The placement's rectangles count from the column's own corner, so the painter is moved once
    // for both texts.
    p.translate(origin);
    paintTextRuns(
        p, pl.referenceRect, {verses::KjvRun{in.reference, 0, false, false, false}},
        withUnderline(reference.withSize(pl.sizes.reference).font(), look.reference.underline),
        QColor::fromRgba(look.reference.color), in.referenceAlign, 0,
        visibleShadows(look.reference, look), glyphs);
    // Colours are read from the look at paint time, not from the column's inputs.
    const QColor verseColor = QColor::fromRgba(look.verse.color);
    // The placement's layout is the one these runs would give, but without
    // the underline, which is part of the font.
    if (pl.verseLayout && !look.verse.underline)
        glyphs.draw(p, *pl.verseLayout, pl.verseRect.topLeft(), verseColor,
                    visibleShadows(look.verse, look));
    else
        paintTextRuns(p, pl.verseRect, verses::kjvBuildRuns(in.verseText, in.showKjvItalics),
                      withUnderline(verse.withSize(pl.sizes.verse).font(), look.verse.underline),
                      verseColor, in.verseAlign, verse.height.value_or(0),
                      visibleShadows(look.verse, look), glyphs);
    p.restore();
}

} // namespace qv::live_output
