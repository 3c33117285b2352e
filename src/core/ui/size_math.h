#pragma once

#include <algorithm>
#include <cmath>

namespace qv::ui {

// A clamp for sizes whose bounds can cross (a box too small for both of its
// floors): then the middle of the two bounds. Never negative, never NaN, so
// the result can go to Qt as a size.
inline double clampSize(double value, double lo, double hi) {
    double v;
    if (hi < lo)
        v = (lo + hi) / 2;
    else
        v = std::isnan(value) ? lo : std::clamp(value, lo, hi);
    return std::isfinite(v) ? std::max(0.0, v) : 0.0;
}

} // namespace qv::ui
