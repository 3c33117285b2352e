#pragma once

// "After the next drawn frame": the one moment the capture pass waits for.
// The program runs the callbacks on the event-loop turn after the current
// one (every state change of this turn has been drawn into the inputs by
// then); tests pump frames by hand.

#include "platform/state/providers.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace qv::live_output {

class FrameScheduler {
public:
    virtual ~FrameScheduler() = default;
    // Runs the callback once, after the next frame. Registering does not by
    // itself ask for a frame.
    virtual void addPostFrameCallback(std::function<void()> callback) = 0;
};

// Frames are event-loop turns: callbacks registered during one turn run
// together at the start of the next.
class EventLoopFrameScheduler : public QObject, public FrameScheduler {
public:
    void addPostFrameCallback(std::function<void()> callback) override;

private:
    void runFrame();

    std::vector<std::function<void()>> callbacks_;
    bool posted_ = false;
};

// Frames drawn only when a test says so.
class ManualFrameScheduler : public FrameScheduler {
public:
    void addPostFrameCallback(std::function<void()> callback) override;
    // Runs the callbacks registered before this frame; returns how many ran.
    int pumpFrame();
    int waiting() const { return int(callbacks_.size()); }

private:
    std::vector<std::function<void()>> callbacks_;
};

// The run's scheduler; tests override it with a manual one.
extern const state::Provider<std::shared_ptr<FrameScheduler>> frameSchedulerProvider;

} // namespace qv::live_output
