#pragma once

#include "platform/state/providers.h"

#include <memory>
#include <variant>

#include <qcoro/qcorotask.h>

namespace qv {

class PlatformWakeLock;

// A counted wake lock: the display stays awake while any holder needs it (a
// live session, the live display page, the follow display), so one holder's
// release never ends another's lock.
class WakelockManager {
public:
    // Adds a holder; the first one turns the platform lock on.
    static QCoro::Task<> acquire();
    // Removes a holder if there is one; the last one turns the lock off.
    static QCoro::Task<> release();

    static int holders();

    // Replaces the platform lock (tests); nullptr restores the real one. Resets
    // the count.
    static void setPlatformForTests(std::shared_ptr<PlatformWakeLock> platform);
};

// Holds one count of the wake lock for as long as something watches it.
extern const state::Provider<std::monostate> followWakelockProvider;

} // namespace qv
