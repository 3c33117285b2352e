#pragma once

// The engine calls back on its own threads (new events, a new picture); each
// burst of calls becomes one call on the target's thread. However often the
// engine wakes before that call runs, one waits in the loop's queue: an engine
// that sends a thousand events a second costs the loop one call per turn.

#include <QObject>
#include <atomic>
#include <functional>

namespace qv::video {

class MpvWakeup {
public:
    // `run` is called on the target's thread, never once the target is gone;
    // it may end the target (and this wake-up with it).
    MpvWakeup(QObject* target, std::function<void()> run);
    MpvWakeup(const MpvWakeup&) = delete;
    MpvWakeup& operator=(const MpvWakeup&) = delete;

    // Any thread: queues one call unless one is queued already.
    void wake();
    // For the engine's callbacks; `wakeup` is the MpvWakeup.
    static void fromEngine(void* wakeup);
    // How many calls were queued so far.
    int queuedCalls() const { return queuedCalls_.load(); }

private:
    QObject* target_;
    std::function<void()> run_;
    std::atomic<bool> queued_{false};
    std::atomic<int> queuedCalls_{0};
};

} // namespace qv::video
