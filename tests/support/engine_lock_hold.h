#pragma once

// Keeps a real engine's client lock held by the engine's own thread, as a core
// thread that stalls while it queues an event does: the engine calls its
// client's wake-up callback under that lock, and the callback installed here
// waits until let go. Every call that reaches the client (a command or
// property set, queued or not, taking an event) waits meanwhile. One hold at
// a time; a hold that is never let go lets go by itself after `limitMs`, so
// that a thread stuck in the engine finds its way out.

#include <QtGlobal>

struct mpv_handle;

namespace qv::test {

class EngineLockHold {
public:
    // Replaces the engine's wake-up callback for good: the engine's own
    // client hears of no event after this. The lock is taken at the engine's
    // next event.
    explicit EngineLockHold(mpv_handle* core, int limitMs = 10000);
    ~EngineLockHold();
    EngineLockHold(const EngineLockHold&) = delete;
    EngineLockHold& operator=(const EngineLockHold&) = delete;

    // True while the engine waits in the callback, its lock held.
    static bool holding();
    // True until let go (by release() or the limit).
    static bool closed();
    static void release();
};

} // namespace qv::test
