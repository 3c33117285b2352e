#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

namespace qv {

// Keeps the display awake while enabled. Windows uses the thread execution
// state; Linux asks the desktop's screensaver service over D-Bus to inhibit
// itself, and does nothing when no such service runs.
class PlatformWakeLock {
public:
    virtual ~PlatformWakeLock() = default;
    // Completes when the platform has answered; a refusal raises.
    virtual QCoro::Task<> setEnabled(bool enabled) = 0;
};

// The implementation for the platform this build runs on.
std::unique_ptr<PlatformWakeLock> createPlatformWakeLock();

} // namespace qv
