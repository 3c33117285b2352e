#pragma once

#include <QColor>
#include <QRgb>

namespace qv::ui {

// The palette of the whole program, as 32-bit ARGB values.
struct AppColors {
    static constexpr QRgb sky500 = 0xFF0EA5E9;
    static constexpr QRgb sky300 = 0xFF7DD3FC;
    static constexpr QRgb sky200 = 0xFFBAE6FD;
    static constexpr QRgb sky600 = 0xFF0284C7;
    // The accent's fill behind white text: white on sky500 stands at 2.8:1.
    static constexpr QRgb sky700 = 0xFF0369A1;
    static constexpr QRgb blue900 = 0xFF1E3A8A;
    static constexpr QRgb slate900 = 0xFF0F172A;
    static constexpr QRgb slate800 = 0xFF1E293B;
    static constexpr QRgb slate700 = 0xFF334155;
    static constexpr QRgb slate600 = 0xFF475569;
    static constexpr QRgb slate500 = 0xFF64748B;
    static constexpr QRgb slate400 = 0xFF94A3B8;
    static constexpr QRgb slate300 = 0xFFCBD5E1;
    static constexpr QRgb slate200 = 0xFFE2E8F0;
    static constexpr QRgb slate50 = 0xFFF8FAFC;
    static constexpr QRgb emerald500 = 0xFF10B981;
    static constexpr QRgb emerald600 = 0xFF059669;
    static constexpr QRgb red500 = 0xFFEF4444;
    // The fill of a destructive button behind white text (red500: 3.8:1).
    static constexpr QRgb red600 = 0xFFDC2626;
    static constexpr QRgb red400 = 0xFFF87171;
    static constexpr QRgb amber500 = 0xFFF59E0B;
    static constexpr QRgb amber300 = 0xFFFCD34D;
    static constexpr QRgb white = 0xFFFFFFFF;
    static constexpr QRgb black = 0xFF000000;

    // Fill of the 40 px sub-header bands: the card fill 30 % of the way to the
    // accent.
    static QColor subheaderBg(bool isDark);
    // Disabled icons and labels: the colour at 35 %.
    static QColor dimmed(const QColor& color);
    static QColor confidenceGradient(double confidence);
    // Same hue and saturation as the gradient, lightness 0.70 (dark) or 0.35.
    static QColor confidenceGradientText(double confidence, bool isDark);
};

// The colour with its alpha replaced by percent / 100 (not multiplied).
QColor colorAt(QRgb color, double percent);
QColor colorAt(const QColor& color, double percent);

// Per-channel linear interpolation on the 0..1 scale, clamped, rounded to
// 8 bits at the end.
QColor lerpColor(const QColor& a, const QColor& b, double t);

// Source-over of a translucent colour on an opaque one.
QColor blendOver(const QColor& top, const QColor& bottom);

struct Hsl {
    double hue = 0; // degrees, 0..360
    double saturation = 0;
    double lightness = 0;
    double alpha = 1;
};
Hsl toHsl(const QColor& color);
QColor fromHsl(const Hsl& hsl);

} // namespace qv::ui
