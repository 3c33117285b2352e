#pragma once

class QWidget;

namespace qv::ui {

// The window-wide text scale: the system's, clamped to 1.0..1.3.
double appTextScale();
void setAppTextScale(double systemScale);

// The text scale in force for a widget: that of the nearest enclosing
// `ScaledText`, else the window-wide one.
double effectiveTextScale(const QWidget* widget);

} // namespace qv::ui
