/*
 * Counts the holders of one process-wide wake lock and calls the platform just when the count goes
 * from 0 to 1 or from 1 to 0. The platform object is created on first use and then kept. The count
 * is a plain int without a lock, so callers must share one thread.
 */
#include "core/services/wakelock/wakelock_manager.h"

#include "base/async/spawn.h"
#include "core/services/wakelock/platform_wake_lock.h"

namespace qv {

namespace {

int count = 0;

std::shared_ptr<PlatformWakeLock>& platformSlot() {
    static std::shared_ptr<PlatformWakeLock> platform;
    return platform;
}

std::shared_ptr<PlatformWakeLock> platform() {
    auto& slot = platformSlot();
    if (!slot)
        slot = createPlatformWakeLock();
    return slot;
}

} // namespace

QCoro::Task<> WakelockManager::acquire() {
    // The count changes before the first wait, so overlapping calls count
    // right while the platform's answer is outstanding.
    const int before = count++;
    if (before == 0) {
        // This copy keeps the lock object alive across the wait, even if setPlatformForTests()
        // replaces the slot meanwhile.
        auto lock = platform();
        co_await lock->setEnabled(true);
    }
}

QCoro::Task<> WakelockManager::release() {
    const int before = count;
    // A release without a holder is ignored, so the count cannot go negative and swallow a later
    // acquire.
    if (before == 0)
        co_return;
    count = before - 1;
    if (before == 1) {
        auto lock = platform();
        co_await lock->setEnabled(false);
    }
}

int WakelockManager::holders() {
    return count;
}

void WakelockManager::setPlatformForTests(std::shared_ptr<PlatformWakeLock> lock) {
    platformSlot() = std::move(lock);
    count = 0;
}

const state::Provider<std::monostate> followWakelockProvider(
    "followWakelockProvider",
    [](state::Ref& ref) {
        // The task starts at once, so the count is up before the provider returns; the platform's
        // answer may come later.
        spawn(WakelockManager::acquire());
        ref.onDispose([] { spawn(WakelockManager::release()); });
        return std::monostate{};
    },
    state::Lifetime::AutoDispose);

} // namespace qv
