/*
 * Lays out a song's text in the verse style and draws it. The layout either wraps the text at its
 * own size to the area, or measures it unwrapped and scales the block into a band or the padded
 * area. Painting then works in unscaled layout coordinates under a moved and scaled painter.
 * Measuring and painting must share runs, font, alignment and line height, or the text would not
 * match its box.
 */
#include "features/live_output/song_body.h"

#include "features/live_output/verse_body.h"
#include "features/verses/widgets/kjv_formatted_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace qv::live_output {

namespace {

// Qt's text layout breaks a line at the line separator character but not at a plain newline, so
// the whole text can stay one run.
std::vector<verses::KjvRun> songRuns(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return {verses::KjvRun{lines, 0, false, false, false}};
}

// Passes no painter and uses only the returned height, so the colour is left invalid.
double measure(const SongLayout& l, const QString& text, double width) {
    return verses::kjvPaintRuns(nullptr, QRectF(0, 0, width, 0), songRuns(text), l.font, QColor(),
                                l.align, kSongLineHeight);
}

// The widest line as laid out without wrapping.
double naturalWidth(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    // Starts at 1, so empty text gives 1 + 2 = 3 and songLayout never divides by a zero width.
    double widest = 1;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // A little room so that rounding never wraps a line.
    return std::ceil(widest) + 2;
}

} // namespace

SongLayout songLayout(const QRectF& area, const display_settings::LiveSong& song,
                      const ScreenLook& look) {
    const auto& style = look.verse;
    SongLayout l;
    l.font = QFont(style.fontFamily);
    l.font.setFamilies({style.fontFamily});
    // Qt does not accept a pixel size of 0 or less.
    l.font.setPixelSize(std::max(1, int(std::lround(style.size))));
    l.font.setWeight(style.fontWeight >= 700 ? QFont::Bold : QFont::Normal);
    l.font.setItalic(style.italic);
    l.font.setHintingPreference(QFont::PreferNoHinting);
    l.color = QColor::fromRgba(style.color);
    l.align = horizontalAlignment(style.textAlign);
    if (style.shadowSize > 0)
        l.shadows = {verses::EntryTextShadow{QColor::fromRgba(style.shadowColor), QPointF(0, 2),
                                             style.shadowSize}};

    QRectF fitInto;
    if (song.alignment == QLatin1String("top")) {
        const QRectF band(area.left(), area.top(), area.width(), area.height() * kSongBandShare);
        fitInto = band.adjusted(60, 20, -60, 0);
    } else if (song.alignment == QLatin1String("lowerThirds")) {
        const double h = area.height() * kSongBandShare;
        const QRectF band(area.left(), area.bottom() - h, area.width(), h);
        fitInto = band.adjusted(60, 0, -60, -20);
    } else if (song.alignment == QLatin1String("fill")) {
        fitInto = area.adjusted(40, 40, -40, -40);
    } else {
        // At its own size, wrapped to the area, centred; what overflows is
        // cut by the screen's rounded box.
        l.layoutWidth = area.width();
        // Text 140 high in an area 100 high gives a box reaching 20 beyond it at the top and the
        // bottom.
        l.textHeight = measure(l, song.text, l.layoutWidth);
        l.box =
            QRectF(area.left(), area.center().y() - l.textHeight / 2, area.width(), l.textHeight);
        return l;
    }
    l.layoutWidth = naturalWidth(l.font, song.text);
    l.textHeight = std::max(1.0, measure(l, song.text, l.layoutWidth));
    // The smaller ratio keeps the proportions and may exceed 1: a 400 by 100 block in 1000 by 200
    // gets min(2.5, 2) = 2. An area smaller than its margins gives a negative ratio, held at 0.
    l.scale =
        std::max(0.0, std::min(fitInto.width() / l.layoutWidth, fitInto.height() / l.textHeight));
    const QSizeF size(l.layoutWidth * l.scale, l.textHeight * l.scale);
    l.box = QRectF(fitInto.center() - QPointF(size.width() / 2, size.height() / 2), size);
    return l;
}

void paintSongChunk(QPainter& p, const QRectF& area, const display_settings::LiveSong& song,
                    const ScreenLook& look, GlyphText& glyphs) {
    const SongLayout l = songLayout(area, song, look);
    // Nothing is visible at scale 0, which songLayout gives when the margins use up the area.
    if (l.scale <= 0)
        return;
    p.save();
    // Moved before scaling, so that the box's corner counts in area coordinates and is not itself
    // scaled.
    p.translate(l.box.topLeft());
    p.scale(l.scale, l.scale);
    const QRectF rect(0, 0, l.layoutWidth, l.textHeight);
    // Scaled as drawn: the glyphs are made at the size they reach the screen.
    paintTextRuns(p, rect, songRuns(song.text), l.font, l.color, l.align, kSongLineHeight,
                  l.shadows, glyphs);
    p.restore();
}

} // namespace qv::live_output
