#pragma once

#include <QtGlobal>
#include <functional>

namespace qv {

// Milliseconds on a steady (monotonic) clock from an unspecified start: for
// intervals, which a change of the wall clock must not stretch or cut.
qint64 steadyMs();

// Installs a clock in place of the system's (tests that drive time by hand);
// an empty one restores the system clock.
void setSteadyClock(std::function<qint64()> clock);

} // namespace qv
