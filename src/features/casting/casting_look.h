/*
 * Holds the sizes and colours that the casting widgets share, so that the button, the menu and its
 * rows match.
 */
#pragma once

#include "core/ui/ink.h"

#include <QColor>

namespace qv::casting {

inline constexpr int kIconSize = 20;
inline constexpr int kTapSize = 32;
inline constexpr QRgb kActiveGreen = 0xFF10B981;
inline constexpr QRgb kDangerRed = 0xFFEF4444;

// White on a dark panel, black on a light one, at 45 %.
inline ui::Ink idleIconColor() {
    return ui::Ink::of([](bool isDark) {
        QColor c = isDark ? QColor(Qt::white) : QColor(Qt::black);
        c.setAlphaF(0.45f);
        return c;
    });
}
inline ui::Ink mutedColor() {
    return ui::Ink::rgba(0xFF94A3B8, 0xFF64748B);
}
// Pairs with panelFill() by position: light text E2E8F0 on dark fill 1E293B first, then dark text
// 1E293B on light fill F8FAFC.
inline ui::Ink bodyColor() {
    return ui::Ink::rgba(0xFFE2E8F0, 0xFF1E293B);
}
inline ui::Ink panelFill() {
    return ui::Ink::rgba(0xFF1E293B, 0xFFF8FAFC);
}
inline ui::Ink panelBorder() {
    return ui::Ink::rgba(0xFF334155, 0xFFE2E8F0);
}

} // namespace qv::casting
