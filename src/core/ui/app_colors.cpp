/*
 * Does the colour arithmetic behind the palette: alpha, blending, interpolation and the way to HSL
 * and back, plus the few colours derived from palette entries. Channels are worked on as doubles
 * from 0 to 1 and pass through to8 on their way out. confidenceGradientText shows the longest
 * path: a score picks a colour between two stops, toHsl splits it, the lightness is replaced and
 * fromHsl builds the result.
 */
#include "core/ui/app_colors.h"

#include <algorithm>
#include <cmath>

namespace qv::ui {

namespace {

double channel(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Rounds to the nearest step after clamping: 0.35 gives 89 (from 89.25), 1.2 gives 255.
int to8(double v) {
    return static_cast<int>(std::lround(channel(v) * 255.0));
}

} // namespace

QColor colorAt(QRgb color, double percent) {
    return colorAt(QColor::fromRgba(color), percent);
}

QColor colorAt(const QColor& color, double percent) {
    QColor c = color;
    c.setAlpha(to8(percent / 100.0));
    return c;
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
    auto mix = [t](double x, double y) { return channel(x + (y - x) * t); };
    QColor out;
    out.setRgb(to8(mix(a.redF(), b.redF())), to8(mix(a.greenF(), b.greenF())),
               to8(mix(a.blueF(), b.blueF())), to8(mix(a.alphaF(), b.alphaF())));
    return out;
}

QColor blendOver(const QColor& top, const QColor& bottom) {
    // White at alpha 0.5 over black gives about 0.5 in each channel. The result is opaque whatever
    // alpha bottom has.
    const double a = top.alphaF();
    auto mix = [a](double t, double b) { return t * a + b * (1.0 - a); };
    QColor out;
    out.setRgb(to8(mix(top.redF(), bottom.redF())), to8(mix(top.greenF(), bottom.greenF())),
               to8(mix(top.blueF(), bottom.blueF())), 255);
    return out;
}

Hsl toHsl(const QColor& color) {
    const double r = color.redF(), g = color.greenF(), b = color.blueF();
    const double maxc = std::max({r, g, b});
    const double minc = std::min({r, g, b});
    const double delta = maxc - minc;
    Hsl out;
    out.alpha = color.alphaF();
    out.lightness = (maxc + minc) / 2.0;
    // A grey has no hue, and the divisions by delta below need it to be non-zero, so hue and
    // saturation stay 0.
    if (delta == 0.0)
        return out;
    if (maxc == r) {
        out.hue = 60.0 * std::fmod((g - b) / delta, 6.0);
    } else if (maxc == g) {
        out.hue = 60.0 * ((b - r) / delta + 2.0);
    } else {
        out.hue = 60.0 * ((r - g) / delta + 4.0);
    }
    // fmod keeps the sign of its first argument: r 1, g 0, b 0.5 gives -30, which becomes 330.
    if (out.hue < 0)
        out.hue += 360.0;
    out.saturation =
        out.lightness == 1.0 ? 0.0 : delta / (1.0 - std::abs(2.0 * out.lightness - 1.0));
    out.saturation = channel(out.saturation);
    return out;
}

QColor fromHsl(const Hsl& hsl) {
    // With lightness 0.35 and saturation 1 the chroma is 0.7 and m below is 0, so the channels run
    // from 0 to 0.7.
    const double chroma = (1.0 - std::abs(2.0 * hsl.lightness - 1.0)) * hsl.saturation;
    const double h = hsl.hue / 60.0;
    const double x = chroma * (1.0 - std::abs(std::fmod(h, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    if (h < 1) {
        r = chroma, g = x;
    } else if (h < 2) {
        r = x, g = chroma;
    } else if (h < 3) {
        g = chroma, b = x;
    } else if (h < 4) {
        g = x, b = chroma;
    } else if (h < 5) {
        r = x, b = chroma;
    } else {
        r = chroma, b = x;
    }
    const double m = hsl.lightness - chroma / 2.0;
    QColor out;
    out.setRgb(to8(r + m), to8(g + m), to8(b + m), to8(hsl.alpha));
    return out;
}

QColor AppColors::subheaderBg(bool isDark) {
    return isDark ? lerpColor(QColor::fromRgba(slate800), QColor::fromRgba(sky500), 0.3)
                  : lerpColor(QColor::fromRgba(slate50), QColor::fromRgba(sky300), 0.3);
}

QColor AppColors::dimmed(const QColor& color) {
    return colorAt(color, 35);
}

QColor AppColors::confidenceGradient(double confidence) {
    // A missing score (NaN) reads as no confidence rather than poisoning the maths.
    const double v = std::isnan(confidence) ? 0.0 : std::clamp(confidence, 0.0, 1.0);
    // Each band is stretched to 0..1 for its own pair of stops: 0.45 lies halfway from amber300 to
    // emerald500. Neighbouring bands share a stop, so the colour does not jump at 0.3 or 0.6.
    if (v < 0.3)
        return lerpColor(QColor::fromRgba(red400), QColor::fromRgba(amber300), v / 0.3);
    if (v < 0.6) {
        return lerpColor(QColor::fromRgba(amber300), QColor::fromRgba(emerald500), (v - 0.3) / 0.3);
    }
    return lerpColor(QColor::fromRgba(emerald500), QColor::fromRgba(emerald600), (v - 0.6) / 0.4);
}

QColor AppColors::confidenceGradientText(double confidence, bool isDark) {
    Hsl hsl = toHsl(confidenceGradient(confidence));
    hsl.lightness = isDark ? 0.70 : 0.35;
    return fromHsl(hsl);
}

} // namespace qv::ui
