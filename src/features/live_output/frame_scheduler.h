#pragma once

// "After the next drawn frame": the one moment the capture pass waits for.
// The program runs the callbacks once the event being handled is done (every
// state change it made has been drawn into the inputs by then), ahead of
// whatever else the loop has waiting; tests pump frames by hand.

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

// Frames are event-loop turns: callbacks registered while one event is
// handled run together right after it, before the next event is dispatched.
// A change that goes live also has the console lay out and repaint its window
// (5-15 ms); the projector's frame does not wait behind that. A posted event
// stands in where no event is being handled or a nested loop (a modal
// dialog's) runs.
class EventLoopFrameScheduler : public QObject, public FrameScheduler {
public:
    void addPostFrameCallback(std::function<void()> callback) override;

protected:
    bool event(QEvent* event) override;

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
