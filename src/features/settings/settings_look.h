#pragma once

// The colours the settings dialog shares between its sections.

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
inline QColor border(bool dark) {
    return QColor(dark ? 0xFF334155 : 0xFFE2E8F0);
}
inline QColor text(bool dark) {
    return QColor(dark ? 0xFFE2E8F0 : 0xFF1E293B);
}
inline QColor muted(bool dark) {
    return QColor(dark ? 0xFF94A3B8 : 0xFF64748B);
}
inline QColor menuFill(bool dark) {
    return QColor(dark ? 0xFF1E293B : 0xFFF8FAFC);
}
inline QColor withAlpha(QColor c, double opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

} // namespace qv::settings::look
