#include "features/song_detection/song_match_display.h"

#include <cmath>

namespace qv::song_detection {

QString confidencePercentText(double confidence) {
    // 0.125 * 100 is 12.5 exactly, but 0.145 * 100 is 14.499...: round the
    // scaled value at a precision far below a percent first.
    const double scaled = std::round(confidence * 100 * 1e6) / 1e6;
    return QString::number(std::llround(scaled)) + QLatin1Char('%');
}

} // namespace qv::song_detection
