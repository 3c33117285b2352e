#pragma once

// The colours the settings dialog shares between its sections, in each look.

#include "core/ui/ink.h"

#include <QColor>

namespace qv::settings::look {

inline QColor accent() {
    return QColor(0xFF0EA5E9);
}
inline QColor sky(double opacity) {
    QColor c(0xFF7DD3FC);
    c.setAlphaF(opacity);
    return c;
}
inline ui::Ink border() {
    return ui::Ink::rgba(0xFF334155, 0xFFE2E8F0);
}
inline ui::Ink text() {
    return ui::Ink::rgba(0xFFE2E8F0, 0xFF1E293B);
}
inline ui::Ink muted() {
    return ui::Ink::rgba(0xFF94A3B8, 0xFF64748B);
}
inline ui::Ink menuFill() {
    return ui::Ink::rgba(0xFF1E293B, 0xFFF8FAFC);
}
inline QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

} // namespace qv::settings::look
