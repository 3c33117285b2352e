#include "features/verses/widgets/wrap_estimate.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextBoundaryFinder>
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

    double lineHeight() const { return metrics_.height(); }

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

WrapEstimate::WrapEstimate(const QString& text, const QFont& font, double lineHeight)
    : lineHeight_(lineHeight) {
    measuredPixels_ = std::max(1, font.pixelSize());
    if (font.letterSpacingType() == QFont::AbsoluteSpacing)
        letterSpacing_ = font.letterSpacing();
    Metrics metrics(font);
    naturalLine_ = metrics.lineHeight();
    hyphen_ = metrics.advance(QLatin1Char('-'));
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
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
        for (int p = from; p < end; ++p)
            x += metrics.advance(text.at(p));
        s.inkEnd = end > from ? x + metrics.overhang(text.at(end - 1)) : x;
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
    const double scale = double(pixelSize) / measuredPixels_;
    const double w = std::max(1.0, width);
    // Where the current line starts, at the measured size.
    double startX = 0;
    int startChar = 0;
    const auto widthTo = [&](const Segment& s) {
        const int chars = s.last - startChar;
        return (s.inkEnd - startX) * scale + letterSpacing_ * chars;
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
        // A word wider than a line of its own is split where it must, each
        // part but the last keeping room for its hyphen, and what is left of
        // it starts the next line.
        const double wide = widthTo(s);
        if (wide > w) {
            const double piece = std::max(1.0, w - hyphen_ * scale);
            const int full = int(std::ceil((wide - w) / piece));
            const double rest = wide - full * piece;
            lines += full;
            const int restChars = int(std::lround((s.last - s.first) * rest / wide));
            startChar = s.last - restChars;
            startX = s.inkEnd - (rest - letterSpacing_ * restChars) / scale;
        }
    }
    return lines;
}

double WrapEstimate::lineBox(int pixelSize) const {
    return lineHeight_ > 0 ? lineHeight_ * pixelSize : naturalLine_ * pixelSize / measuredPixels_;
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
