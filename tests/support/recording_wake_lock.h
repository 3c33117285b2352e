#pragma once

#include "core/services/wakelock/platform_wake_lock.h"

#include <vector>

namespace qv::test {

// A platform wake lock that only records what it was asked: true for on,
// false for off.
class RecordingWakeLock final : public PlatformWakeLock {
public:
    QCoro::Task<> setEnabled(bool enabled) override {
        calls.push_back(enabled);
        co_return;
    }
    std::vector<bool> calls;
};

} // namespace qv::test
