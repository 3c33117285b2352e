#include "platform/video/mpv_wakeup.h"

#include <QMetaObject>

namespace qv::video {

MpvWakeup::MpvWakeup(QObject* target, std::function<void()> run)
    : target_(target), run_(std::move(run)) {}

void MpvWakeup::wake() {
    if (queued_.exchange(true))
        return;
    ++queuedCalls_;
    // Posted with the target as context: the loop drops the call if the
    // target goes first.
    QMetaObject::invokeMethod(
        target_,
        [this] {
            // Cleared first, so what the engine sends during the call queues
            // the next one. The call may end this object: it runs on a copy.
            queued_ = false;
            const std::function<void()> run = run_;
            run();
        },
        Qt::QueuedConnection);
}

void MpvWakeup::fromEngine(void* wakeup) {
    static_cast<MpvWakeup*>(wakeup)->wake();
}

} // namespace qv::video
