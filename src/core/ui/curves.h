#pragma once

#include <QEasingCurve>

namespace qv::ui {

// The ease-out curve of the look: cubic Bezier (0, 0, 0.58, 1).
QEasingCurve easeOut();

} // namespace qv::ui
