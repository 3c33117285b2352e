#pragma once

#include <QColor>

namespace qv::casting {

inline constexpr int kIconSize = 20;
inline constexpr int kTapSize = 32;
inline constexpr QRgb kActiveGreen = 0xFF10B981;
inline constexpr QRgb kDangerRed = 0xFFEF4444;

// White on a dark panel, black on a light one, at 45 %.
inline QColor idleIconColor(bool isDark) {
    QColor c = isDark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(0.45f);
    return c;
}
inline QColor mutedColor(bool isDark) {
    return QColor(isDark ? 0xFF94A3B8 : 0xFF64748B);
}
inline QColor bodyColor(bool isDark) {
    return QColor(isDark ? 0xFFE2E8F0 : 0xFF1E293B);
}
inline QColor panelFill(bool isDark) {
    return QColor(isDark ? 0xFF1E293B : 0xFFF8FAFC);
}
inline QColor panelBorder(bool isDark) {
    return QColor(isDark ? 0xFF334155 : 0xFFE2E8F0);
}

} // namespace qv::casting
