/*
 * Parks whichever thread runs mpv's wake-up callback, using one mutex-guarded state shared by all
 * holds. The constructor installs the callback with the gate open and then closes it, so the next
 * wake-up blocks; release(), the destructor or a detached timer opens the gate again.
 */
#include "support/engine_lock_hold.h"

#include "platform/video/mpv_api.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qv::test {

namespace {

// Static: the engine may call back until its core ends, after the hold.
struct HoldState {
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    bool inside = false;
    // Numbers the holds, so that a timer left over from an earlier hold cannot open a later one.
    int generation = 0;
};

HoldState& holdState() {
    static HoldState state;
    return state;
}

void heldWakeup(void*) {
    HoldState& state = holdState();
    std::unique_lock lock(state.mutex);
    state.inside = true;
    state.changed.notify_all();
    // The wait gives up the mutex while it blocks, so holding(), closed() and release() can still
    // take it.
    state.changed.wait(lock, [&] { return !state.closed; });
    state.inside = false;
}

} // namespace

EngineLockHold::EngineLockHold(mpv_handle* core, int limitMs) {
    HoldState& state = holdState();
    int generation = 0;
    {
        const std::lock_guard lock(state.mutex);
        state.closed = false;
        generation = ++state.generation;
    }
    // Called at once, on this thread, when events wait: closed after.
    mpv_set_wakeup_callback(core, &heldWakeup, nullptr);
    {
        const std::lock_guard lock(state.mutex);
        state.closed = true;
    }
    std::thread([limitMs, generation] {
        HoldState& state = holdState();
        std::unique_lock lock(state.mutex);
        // Returns early when the hold is let go or a newer one begins; at the limit, a timer whose
        // generation still matches opens the gate.
        state.changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                               [&] { return state.generation != generation || !state.closed; });
        if (state.generation == generation)
            state.closed = false;
        state.changed.notify_all();
    }).detach();
}

EngineLockHold::~EngineLockHold() {
    release();
}

bool EngineLockHold::holding() {
    HoldState& state = holdState();
    const std::lock_guard lock(state.mutex);
    return state.inside;
}

bool EngineLockHold::closed() {
    HoldState& state = holdState();
    const std::lock_guard lock(state.mutex);
    return state.closed;
}

void EngineLockHold::release() {
    HoldState& state = holdState();
    {
        const std::lock_guard lock(state.mutex);
        state.closed = false;
    }
    state.changed.notify_all();
}

} // namespace qv::test
