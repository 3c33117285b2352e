#pragma once

#include <QString>
#include <limits>
#include <vector>

class QFont;
class QTextLayout;

namespace qv::verses {

// Lays a plain text out as the source of a wrap estimate, at the font.
void layOutForEstimate(QTextLayout& layout, const QString& text, const QFont& font);

// How tall a plain text laid out by kjvLayoutLines would be at another pixel
// size, from one shaping. Unhinted advances grow in proportion to the pixel
// size, so wrapping the shaped widths greedily at the same break
// opportunities gives the real line count except where a line ends within a
// rounding error of the width.
class WrapEstimate {
public:
    // source: laid out by layOutForEstimate. lineHeight as kjvLayoutLines
    // takes it (a multiple of the pixel size; 0: the font's own).
    WrapEstimate(const QTextLayout& source, double lineHeight);

    double height(int pixelSize, double width) const;
    // Whether the text would take no more than the height.
    bool fitsIn(int pixelSize, double width, double height) const;
    // Counts up to one past the limit.
    int lineCount(int pixelSize, double width, int limit = std::numeric_limits<int>::max()) const;

private:
    // What lies between two break opportunities: a word, then the spaces
    // that a line may end with without counting them.
    struct Segment {
        double start = 0;  // x of the segment at the shaped size
        double inkEnd = 0; // x after the last glyph before the spaces, plus
                           // whatever of that glyph's ink lies past it
        int first = 0;     // character positions, for the letter spacing
        int last = 0;
        bool forcedBreak = false; // a mandatory break comes before it
    };

    double lineBox(int pixelSize) const;

    std::vector<Segment> segments_;
    int shapedPixels_ = 1;
    double naturalLine_ = 0; // height of a line at the shaped size
    double lineHeight_ = 0;
    double letterSpacing_ = 0; // absolute spacing, which does not scale
};

} // namespace qv::verses
