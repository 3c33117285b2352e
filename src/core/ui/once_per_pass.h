#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <utility>

namespace qv::ui {

// Runs some work once after the event being handled, however many times it
// was asked for meanwhile: a view that listens to several pieces of state
// updates once when one handler changes them all, and never inside that
// handler. Owned by the QObject passed in, whose queued calls die with it.
class OncePerPass {
public:
    OncePerPass(QObject* owner, std::function<void()> work)
        : owner_(owner), work_(std::move(work)) {}

    void schedule() {
        if (std::exchange(pending_, true))
            return;
        QMetaObject::invokeMethod(
            owner_, [this] { flush(); }, Qt::QueuedConnection);
    }
    // Runs the work now if it is waiting (something needs it up to date).
    void flush() {
        if (std::exchange(pending_, false))
            work_();
    }
    // The work just ran by other means: the waiting run is not needed.
    void done() { pending_ = false; }

private:
    QObject* owner_;
    std::function<void()> work_;
    bool pending_ = false;
};

} // namespace qv::ui
