/*
 * Finds a widget's text scale by walking from the widget itself up its parents to the first
 * qvTextScale property. A null widget, or a chain without one, gets the process-wide value.
 */
#include "core/ui/text_scale.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace qv::ui {

namespace {
double g_appScale = 1.0;
} // namespace

double appTextScale() {
    return g_appScale;
}

void setAppTextScale(double systemScale) {
    g_appScale = std::clamp(systemScale, 1.0, 1.3);
}

double effectiveTextScale(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property("qvTextScale");
        if (v.isValid())
            return v.toDouble();
    }
    return appTextScale();
}

} // namespace qv::ui
