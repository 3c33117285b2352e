/*
 * Resolves two-look colours to the one on screen and derives text colours that stay legible on a
 * given fill. Ink::now() asks ThemeHost how dark the look is and blends between the two values
 * while it changes. The text helpers compute a dark and a light value separately, flatten
 * translucent layers into the colour really drawn, and pass both to the QColor form of
 * readableOn(), which does the adjusting.
 */
#include "core/ui/ink.h"

#include "core/ui/app_colors.h"
#include "core/ui/theme_host.h"

#include <algorithm>
#include <cmath>

namespace qv::ui {

QColor Ink::now() const {
    // Equal values need no blending, so the theme host is not asked.
    if (dark_ == light_)
        return dark_;
    const double darkness = ThemeHost::instance().darkness();
    if (darkness >= 1.0)
        return dark_;
    if (darkness <= 0.0)
        return light_;
    return lerpColor(light_, dark_, darkness);
}

Ink Ink::at(double percent) const {
    return Ink(colorAt(dark_, percent), colorAt(light_, percent));
}

QString Ink::css() const {
    const QColor c = now();
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

namespace {

// Gives 0 for black and 1 for white, with the channels made linear before they are weighted. Alpha
// is ignored, so translucent colours must be blended before they come here.
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

Ink accentText(QRgb accent) {
    const QColor colour = QColor::fromRgba(accent);
    return Ink(readableOn(colour, AppColors::subheaderBg(true)),
               readableOn(colour, AppColors::subheaderBg(false)));
}

Ink mutedText() {
    return Ink::rgba(AppColors::slate400, AppColors::slate600);
}

Ink readableOn(const Ink& text, const Ink& fill, double least) {
    const auto on = [&](bool dark) {
        // A translucent fill is drawn over the look's card.
        const QColor under = QColor::fromRgba(dark ? AppColors::slate800 : AppColors::slate50);
        const QColor drawn =
            fill.in(dark).alpha() == 255 ? fill.in(dark) : blendOver(fill.in(dark), under);
        return readableOn(text.in(dark), drawn, least);
    };
    return Ink(on(true), on(false));
}

namespace {

// The accent tint flattened over the look's card, giving an opaque colour that contrast can be
// measured against.
QColor tintedSurface(bool dark) {
    return blendOver(colorAt(AppColors::sky500, dark ? 18 : 12),
                     QColor::fromRgba(dark ? AppColors::slate800 : AppColors::slate50));
}

} // namespace

Ink accentTint() {
    return Ink(tintedSurface(true), tintedSurface(false));
}

Ink tintedPillText(const Ink& color, double tintPercent) {
    const auto on = [&](bool dark) {
        const QColor c = color.in(dark);
        // Two layers count here: the colour's own tint, laid over the already tinted surface.
        return readableOn(c, blendOver(colorAt(c, tintPercent), tintedSurface(dark)));
    };
    return Ink(on(true), on(false));
}

Ink accentFill() {
    return Ink(QColor::fromRgba(AppColors::sky700));
}

Ink onAccentFill() {
    return Ink(QColor::fromRgba(AppColors::white));
}

Ink dangerFill() {
    return Ink(QColor::fromRgba(AppColors::red600));
}

// The ratio runs from 1 for equal colours to 1.05 / 0.05 = 21 for black against white.
QColor readableOn(const QColor& text, const QColor& background, double least) {
    const auto ratio = [&](const QColor& c) {
        const double a = luminance(c), b = luminance(background);
        return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    };
    // Away from the background: down from a light one, up from a dark one.
    const double step = luminance(background) > 0.18 ? -0.01 : 0.01;
    Hsl hsl = toHsl(text);
    QColor out = text;
    // Each pass moves the lightness by 0.01. The bounds end the loop at black or white even when
    // `least` has not been reached.
    while (ratio(out) < least && hsl.lightness > 0.0 && hsl.lightness < 1.0) {
        hsl.lightness = std::clamp(hsl.lightness + step, 0.0, 1.0);
        out = fromHsl(hsl);
    }
    return out;
}

Ink confidencePillFill(double confidence) {
    const QColor tint = AppColors::confidenceGradient(confidence);
    return Ink(colorAt(tint, 20), colorAt(tint, 15));
}

Ink confidencePillText(double confidence) {
    const Ink fill = confidencePillFill(confidence);
    const auto on = [&](bool dark) {
        return readableOn(AppColors::confidenceGradientText(confidence, dark),
                          blendOver(fill.in(dark), tintedSurface(dark)));
    };
    return Ink(on(true), on(false));
}

// The result is a plain colour fixed at the moment of the call; keep an Ink instead where it must
// follow a change of look.
QColor lookColor(QRgb dark, QRgb light) {
    return Ink::rgba(dark, light).now();
}

bool lookIsDark() {
    return ThemeHost::instance().isDark();
}

} // namespace qv::ui
