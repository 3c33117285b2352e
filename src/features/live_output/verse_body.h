#pragma once

// The verse body: the reference line and the verse fitted by the verse
// column, drawn with the styles' underline and shadows.

#include "features/live_output/glyph_text.h"
#include "features/live_output/screen_look.h"
#include "features/verses/widgets/auto_fit_verse_column.h"
#include "features/verses/widgets/kjv_formatted_text.h"

#include <QPointF>

class QPainter;

namespace qv::live_output {

// ui styles of a display text style: family, size, weight, colour, italic
// and the line height (none for the reference).
ui::TextStyle displayTextStyle(const display_settings::TextStyleSettings& style,
                               std::optional<double> lineHeight);
Qt::Alignment horizontalAlignment(display_settings::TextAlign align);
std::vector<verses::EntryTextShadow>
entryShadows(const std::vector<display_settings::TextShadow>& shadows);

verses::AutoFitVerseInputs verseColumnInputs(const verses::VerseRef& verse, const ScreenLook& look,
                                             bool showKjvItalics);

// Draws the column's placement with its top-left corner at origin.
void paintVerseColumn(QPainter& p, QPointF origin, const verses::AutoFitVerseColumn& column,
                      const ScreenLook& look, GlyphText& glyphs);

// Lays runs out at the width and draws them from the rectangle's top left,
// shadows first, with the glyph cache.
void paintTextRuns(QPainter& p, const QRectF& rect, const std::vector<verses::KjvRun>& runs,
                   const QFont& font, const QColor& color, Qt::Alignment align, double lineHeight,
                   const std::vector<verses::EntryTextShadow>& shadows, GlyphText& glyphs);

} // namespace qv::live_output
