/*
 * Drives one mpv core from a thread of its own, between a queue of commands going in and a queue
 * of copied events coming out. Callers append commands and collect events under one mutex, while
 * `run()` sleeps until there is a command, a wake-up from the engine or a stop. Each pass sends
 * the waiting commands, then drains a bounded number of events and publishes them in one batch,
 * with one notification. The mutex is released before every call into mpv, because mpv's wake-up
 * callback takes it too.
 */
#include "platform/video/mpv_engine_thread.h"

#include "platform/video/mpv_api.h"

#include <utility>

namespace qv::video {

namespace {

// mpv owns the event's memory and may reuse it at the next `mpv_wait_event`, so strings and values
// are copied out before the drain loop goes on.
EngineEvent copiedEvent(const mpv_event& event) {
    EngineEvent copy;
    copy.id = event.event_id;
    copy.reply = event.reply_userdata;
    copy.error = event.error;
    if (event.event_id == MPV_EVENT_PROPERTY_CHANGE && event.data) {
        const auto& property = *static_cast<const mpv_event_property*>(event.data);
        // A change without a value is marked MPV_FORMAT_NONE and leaves the value fields at their
        // defaults, so a reader must check `format` before trusting a 0.
        copy.format = property.data ? property.format : MPV_FORMAT_NONE;
        if (copy.format == MPV_FORMAT_DOUBLE)
            copy.number = *static_cast<const double*>(property.data);
        else if (copy.format == MPV_FORMAT_FLAG)
            copy.integer = *static_cast<const int*>(property.data);
        else if (copy.format == MPV_FORMAT_INT64)
            copy.integer = *static_cast<const int64_t*>(property.data);
        else if (copy.format == MPV_FORMAT_STRING)
            copy.text = QByteArray(*static_cast<char* const*>(property.data));
    } else if (event.event_id == MPV_EVENT_END_FILE && event.data) {
        const auto& end = *static_cast<const mpv_event_end_file*>(event.data);
        copy.endReason = end.reason;
        copy.endError = end.error;
    }
    return copy;
}

} // namespace

MpvEngineThread::MpvEngineThread(mpv_handle* core, std::function<void()> onEvents)
    : core_(core), onEvents_(std::move(onEvents)) {
    thread_ = std::thread([this] { run(); });
}

// Commands still queued are dropped: `run()` tests `stop_` before it takes them.
MpvEngineThread::~MpvEngineThread() {
    detach();
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    asked_.notify_one();
    thread_.join();
}

void MpvEngineThread::command(std::vector<QByteArray> args, quint64 reply) {
    {
        const std::lock_guard lock(mutex_);
        commands_.push_back({std::move(args), reply});
    }
    asked_.notify_one();
}

std::vector<EngineEvent> MpvEngineThread::takeEvents(int most, bool* more) {
    std::vector<EngineEvent> taken;
    const std::lock_guard lock(mutex_);
    while (!events_.empty() && int(taken.size()) < most) {
        taken.push_back(events_.front());
        events_.pop_front();
    }
    if (more)
        *more = !events_.empty();
    return taken;
}

// `add()` calls `onEvents_` with the mutex held, so taking it here waits out a call under way. For
// the same reason the callback must not call back into this object, which would deadlock.
void MpvEngineThread::detach() {
    const std::lock_guard lock(mutex_);
    onEvents_ = nullptr;
}

int MpvEngineThread::commandsSent() const {
    const std::lock_guard lock(mutex_);
    return sent_;
}

void MpvEngineThread::fromEngine(void* self) {
    // Called by the engine under its own lock: ours is never held across a
    // call into the engine, so this never waits for long.
    auto* thread = static_cast<MpvEngineThread*>(self);
    {
        const std::lock_guard lock(thread->mutex_);
        thread->engineWoke_ = true;
    }
    thread->asked_.notify_one();
}

void MpvEngineThread::add(std::vector<EngineEvent> events) {
    const std::lock_guard lock(mutex_);
    for (EngineEvent& event : events) {
        bool merged = false;
        if (event.id == MPV_EVENT_PROPERTY_CHANGE) {
            // A value not yet taken is replaced by the newer one, among the
            // property changes since the last other event: an engine that
            // reports its position faster than the loop turns queues nothing.
            for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
                if (it->id != MPV_EVENT_PROPERTY_CHANGE)
                    break;
                // `reply` tells the observed properties apart. With A=1, B=5 queued, A=2 gives
                // A=2, B=5, in the older place; with A=1 and then an end of file queued, A=2 is
                // appended.
                if (it->reply == event.reply) {
                    *it = event;
                    merged = true;
                    break;
                }
            }
        }
        if (!merged)
            events_.push_back(std::move(event));
    }
    if (onEvents_)
        onEvents_();
}

void MpvEngineThread::run() {
    mpv_set_wakeup_callback(core_, &MpvEngineThread::fromEngine, this);
    for (;;) {
        std::deque<Command> commands;
        bool drain = false;
        {
            std::unique_lock lock(mutex_);
            asked_.wait(lock, [this] { return stop_ || engineWoke_ || !commands_.empty(); });
            if (stop_)
                break;
            commands.swap(commands_);
            // Cleared before the drain, so a wake-up that arrives during it sets the flag again
            // and brings another pass.
            drain = std::exchange(engineWoke_, false);
        }
        std::vector<EngineEvent> events;
        for (const Command& command : commands) {
            std::vector<const char*> list;
            for (const QByteArray& arg : command.args)
                list.push_back(arg.constData());
            list.push_back(nullptr);
            const int result = mpv_command_async(core_, command.reply, list.data());
            // Refused at once: its owner hears of it as of any answer.
            if (result < 0) {
                EngineEvent refused;
                refused.id = MPV_EVENT_COMMAND_REPLY;
                refused.reply = command.reply;
                refused.error = result;
                events.push_back(refused);
            }
        }
        if (!commands.empty()) {
            const std::lock_guard lock(mutex_);
            // Refused commands count as well.
            sent_ += int(commands.size());
            // Their answers may be in already.
            drain = true;
        }
        if (drain) {
            int taken = 0;
            for (; taken < kEventsPerPass; ++taken) {
                // A timeout of 0 returns at once, with MPV_EVENT_NONE when nothing waits.
                const mpv_event* event = mpv_wait_event(core_, 0);
                if (!event || event->event_id == MPV_EVENT_NONE)
                    break;
                events.push_back(copiedEvent(*event));
            }
            // More may wait: taken on the next pass, after the commands.
            if (taken == kEventsPerPass) {
                // With 100 events waiting, this pass takes 64 and the next one 36.
                const std::lock_guard lock(mutex_);
                engineWoke_ = true;
            }
        }
        if (!events.empty())
            add(std::move(events));
    }
    // Runs before the destructor's join returns, so the engine keeps no pointer to a destroyed
    // object.
    mpv_set_wakeup_callback(core_, nullptr, nullptr);
}

} // namespace qv::video
