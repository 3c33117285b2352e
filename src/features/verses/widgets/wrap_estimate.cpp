#include "features/verses/widgets/wrap_estimate.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::verses {

namespace {

// Spaces a line may end with: the layout does not count them in its width.
bool breakableSpace(QChar c) {
    return c.isSpace() && c.decompositionTag() != QChar::NoBreak;
}

class Metrics {
public:
    explicit Metrics(const QFont& font) : metrics_(font) {}

    // Ink of the glyph past its advance, which the layout adds when it
    // checks whether a word still fits.
    double overhang(QChar c) {
        if (c.isSurrogate())
            return 0;
        auto it = overhangs_.constFind(c);
        if (it == overhangs_.cend())
            it = overhangs_.insert(c, std::max(0.0, -metrics_.rightBearing(c)));
        return *it;
    }

    double advance(QChar c) {
        auto it = advances_.constFind(c);
        if (it == advances_.cend())
            it = advances_.insert(c, metrics_.horizontalAdvance(c));
        return *it;
    }

private:
    QFontMetricsF metrics_;
    QHash<QChar, double> overhangs_;
    QHash<QChar, double> advances_;
};

} // namespace

void layOutForEstimate(QTextLayout& layout, const QString& text, const QFont& font) {
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Kept, or every position asked afterwards would shape the text again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(std::numeric_limits<int>::max() / 256.0);
    layout.endLayout();
}

WrapEstimate::WrapEstimate(const QTextLayout& source, double lineHeight) : lineHeight_(lineHeight) {
    const QFont font = source.font();
    shapedPixels_ = std::max(1, font.pixelSize());
    if (font.letterSpacingType() == QFont::AbsoluteSpacing)
        letterSpacing_ = font.letterSpacing();
    const QTextLine line = source.lineAt(0);
    if (!line.isValid())
        return;
    naturalLine_ = line.height();
    const QString text = source.text();
    Metrics metrics(font);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    // Each position asked costs a walk over the glyphs before it: ask one per
    // segment and add the spaces after it.
    double x = 0;
    int from = 0;
    bool forced = false;
    while (from < text.size()) {
        int to = int(breaks.toNextBoundary());
        if (to <= from)
            to = int(text.size());
        int end = to;
        while (end > from && breakableSpace(text.at(end - 1)))
            --end;
        Segment s;
        s.start = x;
        if (end > from) {
            x = line.cursorToX(end);
            s.inkEnd = x + metrics.overhang(text.at(end - 1));
        } else {
            s.inkEnd = x;
        }
        for (int p = end; p < to; ++p)
            x += metrics.advance(text.at(p));
        s.first = from;
        s.last = end;
        s.forcedBreak = forced;
        segments_.push_back(s);
        forced = breaks.boundaryReasons().testFlag(QTextBoundaryFinder::MandatoryBreak);
        from = to;
    }
}

int WrapEstimate::lineCount(int pixelSize, double width, int limit) const {
    const double scale = double(pixelSize) / shapedPixels_;
    const double w = std::max(1.0, width);
    // Where the current line starts, at the shaped size.
    double startX = 0;
    int startChar = 0;
    const auto widthTo = [&](const Segment& s) {
        const int chars = s.last - startChar;
        return (s.inkEnd - startX - letterSpacing_ * chars) * scale + letterSpacing_ * chars;
    };
    int lines = 1;
    bool empty = true;
    for (size_t i = 0; i < segments_.size() && lines <= limit; ++i) {
        const Segment& s = segments_[i];
        if (!empty && (s.forcedBreak || widthTo(s) > w)) {
            ++lines;
            empty = true;
        }
        if (!empty)
            continue;
        empty = false;
        startX = s.start;
        startChar = s.first;
        // A word wider than a line of its own is broken anywhere, and what
        // is left of it starts the next line.
        const double wide = widthTo(s);
        if (wide > w) {
            int full = int(std::floor(wide / w));
            double rest = wide - full * w;
            if (rest <= 0) {
                rest = w;
                --full;
            }
            lines += full;
            startX = s.inkEnd - rest / scale;
            startChar = s.last - int(std::lround((s.last - s.first) * rest / wide));
        }
    }
    return lines;
}

double WrapEstimate::lineBox(int pixelSize) const {
    return lineHeight_ > 0 ? lineHeight_ * pixelSize : naturalLine_ * pixelSize / shapedPixels_;
}

double WrapEstimate::height(int pixelSize, double width) const {
    return lineCount(pixelSize, width) * lineBox(pixelSize);
}

bool WrapEstimate::fitsIn(int pixelSize, double width, double height) const {
    const double box = lineBox(pixelSize);
    if (box <= 0)
        return true;
    if (height < box)
        return false;
    // Counting stops once the lines are too many.
    const int most = int(std::min(height / box, double(std::numeric_limits<int>::max() - 1)));
    return lineCount(pixelSize, width, most) <= most;
}

} // namespace qv::verses
