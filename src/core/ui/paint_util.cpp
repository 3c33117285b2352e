/*
 * Draws soft shadows and plain text, and reports the painted text to one listener shared by the
 * whole process. A shadow is a black mask, blurred once, kept in a cache and tinted at each paint.
 * Wrapped text goes through layoutText, whether it is measured, drawn or cut to its first lines,
 * so that all three break lines alike; drawWrappedLayout then paints glyphs and hyphens and
 * reports them. Fitted and elided single-line text takes its own path but ends at the same
 * listener. The cache and the listener are function statics without a lock.
 */
#include "core/ui/paint_util.h"

#include <QCache>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <cmath>
#include <optional>
#include <vector>

namespace qv::ui {

namespace {

// Three box blurs approximate a Gaussian; applied to the alpha only, since
// the shadow has one colour.
// One box pass over a plane of w by h values, along rows (step 1) or columns,
// always walking memory row by row so that large pictures stay in cache.
void boxPass(const std::vector<uchar>& src, std::vector<uchar>& dst, int w, int h, int r,
             bool horizontal) {
    // sum / (2r + 1) as a multiplication: exact for sums of at most 255 * (2r + 1).
    const quint64 reciprocal = ((quint64(1) << 32) + 2 * r) / (2 * r + 1);
    // The reciprocal is 2^32 / (2r + 1) rounded up; rounded down, a full window would come out one
    // too low. For r = 1 it is 1431655766: a sum of 765 gives 255, and 764 gives 254, the fraction
    // being dropped.
    const auto divided = [reciprocal](int sum) { return uchar((quint64(sum) * reciprocal) >> 32); };
    if (horizontal) {
        for (int y = 0; y < h; ++y) {
            const uchar* in = src.data() + qsizetype(y) * w;
            uchar* out = dst.data() + qsizetype(y) * w;
            int sum = 0;
            // The window for x = 0 holds only values 0 to r. Each step then drops one value and
            // adds one, so the cost per pixel does not grow with r. What lies outside the row
            // counts as 0 while the divisor stays 2r + 1: with r = 1 a row of 255s starts at 510 /
            // 3 = 170.
            for (int i = 0; i <= r && i < w; ++i)
                sum += in[i];
            for (int x = 0; x < w; ++x) {
                out[x] = divided(sum);
                if (x - r >= 0)
                    sum -= in[x - r];
                if (x + r + 1 < w)
                    sum += in[x + r + 1];
            }
        }
        return;
    }
    // One running sum per column lets the vertical pass go row by row: each row of output
    // subtracts the row that leaves the window and adds the one that enters it.
    std::vector<int> sums(size_t(w), 0);
    for (int i = 0; i <= r && i < h; ++i)
        for (int x = 0; x < w; ++x)
            sums[size_t(x)] += src[size_t(qsizetype(i) * w + x)];
    for (int y = 0; y < h; ++y) {
        uchar* out = dst.data() + qsizetype(y) * w;
        // Null at the top and bottom, where the window reaches past the picture and there is no
        // row to take away or add.
        const uchar* leaving = y - r >= 0 ? src.data() + qsizetype(y - r) * w : nullptr;
        const uchar* entering = y + r + 1 < h ? src.data() + qsizetype(y + r + 1) * w : nullptr;
        for (int x = 0; x < w; ++x) {
            int& sum = sums[size_t(x)];
            out[x] = divided(sum);
            if (leaving)
                sum -= leaving[x];
            if (entering)
                sum += entering[x];
        }
    }
}

// Needs four bytes per pixel with alpha in the last, as 32-bit ARGB lies in memory on
// little-endian machines. A radius below 1 leaves the image as it is.
void boxBlurAlpha(QImage& img, int r) {
    if (r < 1 || img.isNull())
        return;
    const int w = img.width(), h = img.height();
    const qsizetype stride = img.bytesPerLine();
    // bits() detaches the image first, so other QImage copies that share its pixels keep theirs.
    uchar* const bits = img.bits();
    std::vector<uchar> plane(size_t(qsizetype(w) * h));
    std::vector<uchar> scratch(plane.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            plane[size_t(qsizetype(y) * w + x)] = bits[y * stride + x * 4 + 3];
    // Each round goes from plane to scratch along rows and back along columns, so the result ends
    // in plane, which is what gets written back. A pass must not read and write the same buffer,
    // since it still needs the old values behind it.
    for (int k = 0; k < 3; ++k) {
        boxPass(plane, scratch, w, h, r, true);
        boxPass(scratch, plane, w, h, r, false);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits[y * stride + x * 4 + 3] = plane[size_t(qsizetype(y) * w + x)];
}

} // namespace

void blurAlpha(QImage& image, int radius) {
    boxBlurAlpha(image, radius);
}

void paintShadow(QPainter& painter, const QRectF& box, double radius, const QColor& color,
                 QPointF offset, double blur) {
    if (color.alpha() == 0 || box.isEmpty())
        return;
    // The margin gives the blur room to fade out. With blur 8 it is 10 pixels; the box radius
    // below becomes lround(3.2) = 3, and three passes spread the edge by 9.
    const int pad = int(std::ceil(blur)) + 2;
    const QSize size(int(std::ceil(box.width())) + 2 * pad, int(std::ceil(box.height())) + 2 * pad);
    // Colour and offset are left out of the key, as they are applied after the lookup: one mask
    // serves a box in any colour and place.
    const QString key =
        QStringLiteral("%1x%2r%3b%4").arg(size.width()).arg(size.height()).arg(radius).arg(blur);
    static QCache<QString, QImage> cache(64);
    QImage* mask = cache.object(key);
    if (!mask) {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(QRectF(pad, pad, box.width(), box.height()), radius, radius);
        }
        // A blur radius of b reads as a Gaussian of sigma about b / 2.
        boxBlurAlpha(img, std::max(1, int(std::lround(blur / 2.0 * 0.8))));
        // The cache takes ownership. At the default cost of 1 it holds up to 64 masks and drops
        // the least recently used, so the one just inserted is still valid below.
        mask = new QImage(img);
        cache.insert(key, mask);
    }
    // The conversion makes an image of its own, so tinting does not touch the cached mask.
    // SourceIn keeps the fill colour in proportion to the mask's alpha: half-covered pixels under
    // a half-transparent colour end at about a quarter.
    QImage tinted = mask->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color);
    }
    // The box starts at (pad, pad) inside the mask, so taking pad off again lines the mask up with
    // the box before the offset moves it.
    painter.drawImage(box.topLeft() + offset - QPointF(pad, pad), tinted);
}

namespace {

struct Laid {
    std::unique_ptr<QTextLayout> layout;
    QSizeF size;
};

// Returned by reference so that setPaintedTextListener can swap it in place. It starts empty, and
// an empty listener makes the reporting functions return early.
PaintedTextListener& paintedTextListener() {
    static PaintedTextListener listener;
    return listener;
}

// Takes rectangles in the painter's coordinates and maps them to the device's: under a translation
// by 10, a box at x = 5 is told at x = 15. It must run while the painter still has the transform
// the text was drawn with.
void tellListener(const QPainter& painter, PaintedText told) {
    if (!paintedTextListener())
        return;
    const QTransform& toDevice = painter.worldTransform();
    told.device = painter.device();
    told.box = toDevice.mapRect(told.box);
    told.drawn = toDevice.mapRect(told.drawn);
    paintedTextListener()(told);
}

void tellListener(const QPainter& painter, const QString& text, const QRectF& box,
                  const QRectF& drawn, std::optional<QString> shown = std::nullopt) {
    if (!paintedTextListener())
        return;
    tellListener(painter, PaintedText{nullptr, text, box, drawn, shown.has_value(),
                                      shown.value_or(QString())});
}

// Combining marks count, so a letter written with a separate accent is still inside its word.
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

// QTextLayout breaks lines only at a line separator, never at "\n".
QString withLineSeparators(QString text) {
    // Pairs go first: otherwise the "\r" would stay in the text before each separator. A pair
    // shrinks to one character, so positions in the layout can differ from those in the original
    // text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

Laid layoutText(const QString& text, const TextStyle& style, double maxWidth, double scale) {
    Laid out;
    const QFont font = style.font(scale);
    out.layout = std::make_unique<QTextLayout>(withLineSeparators(text), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    out.layout->setTextOption(option);
    const QFontMetricsF fm(font);
    // The style's height is a factor of the font size: 1.5 at size 14 and scale 1 gives lines of
    // 21. Without one, the font's own height is used.
    const double lineHeight =
        style.height ? style.height.value() * style.fontSize * scale : fm.height();
    double y = 0, widest = 0;
    out.layout->beginLayout();
    for (;;) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line is measured, as it decides which characters the
        // line holds. With a line height of 21 and a font height of 17, the first line is placed
        // at y = 2 and the second at 23.
        setWrappedLineWidth(*out.layout, line, maxWidth);
        // Centre the glyphs in the line box as the line height asks.
        line.setPosition(QPointF(0, y + (lineHeight - fm.height()) / 2.0));
        widest = std::max(widest, line.naturalTextWidth());
        y += lineHeight;
    }
    out.layout->endLayout();
    out.size = QSizeF(widest, y);
    return out;
}

} // namespace

QSizeF measurePlainText(const QString& text, const TextStyle& style, double maxWidth,
                        double textScale) {
    return layoutText(text, style, maxWidth, textScale).size;
}

void drawPlainText(QPainter& painter, const QString& text, const TextStyle& style,
                   const QColor& color, const QRectF& rect, double textScale) {
    // Only the width of rect shapes the layout. Nothing clips here, so lines beyond its bottom are
    // drawn too.
    Laid laid = layoutText(text, style, rect.width(), textScale);
    painter.save();
    painter.setPen(color);
    drawWrappedLayout(painter, *laid.layout, rect.topLeft(), rect);
    painter.restore();
}

QString firstLinesOf(const QString& text, const TextStyle& style, double maxWidth, double textScale,
                     int maxLines) {
    const Laid laid = layoutText(text, style, maxWidth, textScale);
    const QTextLayout& layout = *laid.layout;
    if (maxLines < 1 || layout.lineCount() <= maxLines)
        return text;
    // Line positions refer to the layout's text, in which line ends have been replaced, so the
    // parts are cut from that and not from the argument.
    const QString laidText = layout.text();
    auto lineText = [&](int i) {
        const QTextLine line = layout.lineAt(i);
        QString part = laidText.mid(line.textStart(), line.textLength());
        part.remove(QChar::LineSeparator);
        // A word split across the break keeps its hyphen.
        return endsInSplitWord(layout, line) ? part + QLatin1Char('-') : part.trimmed();
    };
    QStringList lines;
    for (int i = 0; i < maxLines - 1; ++i)
        lines << lineText(i);
    const QFontMetricsF metrics(style.font(textScale));
    // The ellipsis is added even when the line itself fits, because text follows it. If the line
    // is then too wide, elidedText cuts from the right, taking this ellipsis away and putting its
    // own at the end.
    lines << metrics.elidedText(lineText(maxLines - 1) + QChar(0x2026), Qt::ElideRight, maxWidth);
    return lines.join(QLatin1Char('\n'));
}

void drawFittedText(QPainter& painter, const QString& text, const TextStyle& style,
                    const QColor& color, const QRectF& box, double leastSize) {
    constexpr int kFlags = Qt::AlignCenter | Qt::TextWordWrap;
    TextStyle fitted = style;
    QFont font = fitted.font();
    QRectF needs = QFontMetricsF(font).boundingRect(box, kFlags, text);
    // The last step is shortened to land on leastSize: from 14 with a least size of 11.5 the sizes
    // are 13, 12 and 11.5. Text that still does not fit is drawn at that size, and the listener
    // gets the bounds it needs, larger than the box.
    while ((needs.height() > box.height() || needs.width() > box.width()) &&
           fitted.fontSize > leastSize) {
        fitted.fontSize = std::max(leastSize, fitted.fontSize - 1);
        font = fitted.font();
        needs = QFontMetricsF(font).boundingRect(box, kFlags, text);
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, kFlags, text);
    painter.restore();
    tellListener(painter, text, box, needs);
}

bool endsInSplitWord(const QTextLayout& layout, const QTextLine& line) {
    const QString text = layout.text();
    const int end = line.textStart() + line.textLength();
    // The end of the text, or an empty line at its start, splits nothing. Past this check both
    // characters around the break exist: "hel|lo" goes on to the boundary test, while a break
    // after a space or a hyphen does not.
    if (end <= 0 || end >= text.size())
        return false;
    if (!isWordCharacter(text.at(end - 1)) || !isWordCharacter(text.at(end)))
        return false;
    // Scripts that break between any two characters (Chinese, Japanese) need
    // no hyphen: there the break is one the text allows.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    breaks.setPosition(end);
    return !breaks.isAtBoundary();
}

void setWrappedLineWidth(const QTextLayout& layout, QTextLine& line, double width) {
    // The full width is tried first, since only the resulting break shows whether a hyphen is
    // needed. Setting a smaller width breaks the line again: at width 100 with a hyphen of 5 it is
    // laid out in 95. Where less than 1 would remain, the full width stays.
    line.setLineWidth(width);
    if (!endsInSplitWord(layout, line))
        return;
    // The split word's first part gives up the room its hyphen needs.
    const double hyphen = QFontMetricsF(layout.font()).horizontalAdvance(QLatin1Char('-'));
    if (width - hyphen >= 1)
        line.setLineWidth(width - hyphen);
}

namespace {

// Each split line's hyphen: where its baseline starts, in layout coordinates.
std::vector<std::pair<int, QPointF>> hyphenPlaces(const QTextLayout& layout) {
    std::vector<std::pair<int, QPointF>> places;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The cursor position after the last character is where the hyphen begins. The y is the
        // baseline, because drawText takes a point on the baseline and not the top of the line.
        if (endsInSplitWord(layout, line))
            places.emplace_back(i, QPointF(line.cursorToX(line.textStart() + line.textLength()),
                                           line.y() + line.ascent()));
    }
    return places;
}

} // namespace

void drawSplitHyphens(QPainter& painter, const QTextLayout& layout, QPointF position) {
    const auto places = hyphenPlaces(layout);
    if (places.empty())
        return;
    painter.save();
    // The layout draws with its own font, but drawText uses the painter's, so the hyphen needs the
    // layout's font set here.
    painter.setFont(layout.font());
    for (const auto& [line, at] : places)
        painter.drawText(position + at, QStringLiteral("-"));
    painter.restore();
}

void drawWrappedLayout(QPainter& painter, const QTextLayout& layout, QPointF position,
                       const QRectF& box) {
    layout.draw(&painter, position);
    drawSplitHyphens(painter, layout, position);
    if (!paintedTextListener())
        return;
    const double hyphen = QFontMetricsF(layout.font()).horizontalAdvance(QLatin1Char('-'));
    std::vector<PaintedLine> lines;
    QRectF drawn;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines.push_back(PaintedLine{line.textStart(), line.textLength(), false});
        const QRectF reach = line.naturalTextRect().translated(position);
        drawn = drawn.isNull() ? reach : drawn.united(reach);
    }
    // Hyphens are not part of the layout's text, so the natural rectangles leave them out and the
    // right edge is widened for them here.
    for (const auto& [line, at] : hyphenPlaces(layout)) {
        lines[size_t(line)].hyphen = true;
        drawn.setRight(std::max(drawn.right(), position.x() + at.x() + hyphen));
    }
    // A layout without lines still reports a place, an empty rectangle at position.
    if (drawn.isNull())
        drawn = QRectF(position, QSizeF(0, 0));
    // The device stays null here; tellListener fills it in and maps both rectangles. Line starts
    // index the layout's text, so that text is told along with them.
    PaintedText told{nullptr, layout.text(), box, drawn};
    told.lines = std::move(lines);
    told.font = layout.font();
    told.lineWidth = box.width();
    tellListener(painter, std::move(told));
}

void drawElidedLine(QPainter& painter, const QString& text, const TextStyle& style,
                    const QColor& color, const QRectF& rect, double textScale,
                    Qt::Alignment horizontal) {
    const QFont font = style.font(textScale);
    // elideForBox has to get the same rectangle and alignment as drawText below, or the place it
    // reports would differ from where the text appears.
    const QString shown = elideForBox(painter, QFontMetrics(font), text, rect, horizontal);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    painter.restore();
}

QString elideForBox(const QPainter& painter, const QFontMetrics& metrics, const QString& text,
                    const QRectF& box, Qt::Alignment horizontal, Qt::TextElideMode mode) {
    // The width is cut to whole pixels, 80.7 to 80, so the text is never allowed more room than
    // the box has.
    const QString shown = metrics.elidedText(text, mode, int(box.width()));
    const double shownWidth = metrics.horizontalAdvance(shown);
    // Works out where the caller's drawing will put the text, as nothing is drawn here. In a box
    // from 0 to 100, text 40 wide starts at 60 when right-aligned, 30 when centred and 0
    // otherwise.
    const double left = horizontal & Qt::AlignRight     ? box.right() - shownWidth
                        : horizontal & Qt::AlignHCenter ? box.center().x() - shownWidth / 2
                                                        : box.left();
    tellListener(
        painter, text, box,
        QRectF(left, box.center().y() - metrics.height() / 2.0, shownWidth, metrics.height()),
        shown == text ? std::nullopt : std::optional<QString>(shown));
    return shown;
}

void setElidedText(QLabel* label, const QString& text, int width, Qt::TextElideMode mode) {
    // Measured with the label's font at this moment, so a later change of font or width needs
    // another call with the whole text.
    const QString shown = label->fontMetrics().elidedText(text, mode, width);
    // An invalid QVariant removes the dynamic property, so text that fits leaves no whole text
    // from an earlier call behind.
    label->setProperty(kElidedFrom, shown == text ? QVariant() : QVariant(text));
    label->setText(shown);
}

PaintedTextListener setPaintedTextListener(PaintedTextListener listener) {
    // After the swap the parameter holds the previous listener, which the caller can pass back in
    // later to restore it.
    std::swap(paintedTextListener(), listener);
    return listener;
}

} // namespace qv::ui
