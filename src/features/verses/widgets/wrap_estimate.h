#pragma once

#include <QString>
#include <limits>
#include <vector>

class QFont;

namespace qv::verses {

// How tall a plain text laid out by kjvLayoutLines would be at any pixel
// size, without laying it out: the characters' own advances at one size
// (unhinted, they grow in proportion to the size) wrapped greedily at the
// layout's break opportunities. Kerning is left out, so a line ending within
// a percent or so of the width may be counted on the wrong side of it.
class WrapEstimate {
public:
    // lineHeight as kjvLayoutLines takes it: a multiple of the pixel size;
    // 0 for the font's own.
    WrapEstimate(const QString& text, const QFont& font, double lineHeight);

    double height(int pixelSize, double width) const;
    // Whether the text would take no more than the height.
    bool fitsIn(int pixelSize, double width, double height) const;
    // Counts up to one past the limit.
    int lineCount(int pixelSize, double width, int limit = std::numeric_limits<int>::max()) const;

private:
    // What lies between two break opportunities: a word, then the spaces
    // that a line may end with without counting them.
    struct Segment {
        double start = 0;  // x of the segment at the measured size
        double inkEnd = 0; // x after the last glyph before the spaces, plus
                           // whatever of that glyph's ink lies past it
        int first = 0;     // character positions, for the letter spacing
        int last = 0;
        bool forcedBreak = false; // a mandatory break comes before it
    };

    double lineBox(int pixelSize) const;

    std::vector<Segment> segments_;
    int measuredPixels_ = 1;
    double naturalLine_ = 0; // height of a line at the measured size
    double lineHeight_ = 0;
    double letterSpacing_ = 0; // absolute spacing after each character
    double hyphen_ = 0;        // advance of the hyphen a split word's part ends in
};

} // namespace qv::verses
