#include "core/ui/ink.h"

#include "core/ui/app_colors.h"
#include "core/ui/theme_host.h"

#include <cmath>

namespace qv::ui {

QColor Ink::now() const {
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

double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

Ink accentText(QRgb accent) {
    const QColor dark = QColor::fromRgba(accent);
    Hsl hsl = toHsl(dark);
    QColor light = dark;
    // White is 1.0: (1.05) / (L + 0.05) >= 4.5.
    while (1.05 / (luminance(light) + 0.05) < 4.5 && hsl.lightness > 0.05) {
        hsl.lightness -= 0.01;
        light = fromHsl(hsl);
    }
    return Ink(dark, light);
}

QColor lookColor(QRgb dark, QRgb light) {
    return Ink::rgba(dark, light).now();
}

bool lookIsDark() {
    return ThemeHost::instance().isDark();
}

} // namespace qv::ui
