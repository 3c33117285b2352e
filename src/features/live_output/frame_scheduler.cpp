/*
 * Queues callbacks and runs them in batches, each batch once, by whichever of two routes comes
 * first: the hook after the current event or an event posted to the scheduler itself. posted_ ties
 * the two together: the first registration sets it and arms both, runFrame clears it, and the
 * later route does nothing unless a new batch has been armed meanwhile.
 */
#include "features/live_output/frame_scheduler.h"

#include "core/startup/uncaught_errors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace qv::live_output {

namespace {

const QEvent::Type kFrameEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

void EventLoopFrameScheduler::addPostFrameCallback(std::function<void()> callback) {
    callbacks_.push_back(std::move(callback));
    if (posted_)
        return;
    posted_ = true;
    // The hook can outlive the scheduler, hence the QPointer; the posted event needs none, as Qt
    // discards events posted to a destroyed object.
    startup::GuardedApplication::runAfterThisEvent([self = QPointer(this)] {
        if (self)
            self->runFrame();
    });
    QCoreApplication::postEvent(this, new QEvent(kFrameEvent), Qt::HighEventPriority);
}

bool EventLoopFrameScheduler::event(QEvent* event) {
    if (event->type() != kFrameEvent)
        return QObject::event(event);
    runFrame();
    return true;
}

void EventLoopFrameScheduler::runFrame() {
    // The other of the two ways in already ran this frame.
    if (!posted_)
        return;
    // Cleared before the callbacks run, so that one registering again arms a new frame.
    posted_ = false;
    // A callback may register for the frame after this one.
    auto due = std::exchange(callbacks_, {});
    for (auto& callback : due)
        callback();
}

void ManualFrameScheduler::addPostFrameCallback(std::function<void()> callback) {
    callbacks_.push_back(std::move(callback));
}

int ManualFrameScheduler::pumpFrame() {
    auto due = std::exchange(callbacks_, {});
    for (auto& callback : due)
        callback();
    // Callbacks registered during the pump are not counted; they wait in callbacks_.
    return int(due.size());
}

const state::Provider<std::shared_ptr<FrameScheduler>> frameSchedulerProvider(
    "frameSchedulerProvider",
    [](state::Ref&) -> std::shared_ptr<FrameScheduler> {
        return std::make_shared<EventLoopFrameScheduler>();
    },
    state::Lifetime::KeepAlive);

} // namespace qv::live_output
