#pragma once

#include <functional>

class QWindow;

namespace qv::app {

// Runs `then` once, right after `window` has drawn its first frame (the
// widgets paint and flush while its first exposure is handled): for work the
// first window does not need.
void afterFirstFrame(QWindow* window, std::function<void()> then);

} // namespace qv::app
