/*
 * Measures the widget's top-level window, not the widget itself, and counts a null widget as not
 * mobile.
 */
#include "core/ui/breakpoints.h"

#include <QWidget>

namespace qv::ui {

bool Breakpoints::isMobile(const QWidget* context) {
    return context && isMobile(static_cast<double>(context->window()->width()));
}

} // namespace qv::ui
