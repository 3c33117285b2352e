#pragma once

// Every call that reaches an engine's core (a command, a property set, taking
// its events) takes the lock the engine holds while it queues an event and
// wakes its client; under load a command waited 631 ms for it on the event
// loop. An engine's commands are sent and its events taken here, on a thread
// of its own: the loop only queues commands and takes copied events.

#include <QByteArray>
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct mpv_handle;

namespace qv::video {

// An event of the engine, copied off its thread.
struct EngineEvent {
    // An mpv_event_id.
    int id = 0;
    quint64 reply = 0;
    int error = 0;
    // A property change: its mpv_format and value (flags in `integer`).
    int format = 0;
    double number = 0;
    qint64 integer = 0;
    QByteArray text;
    // An end of file: its mpv_end_file_reason (-1 otherwise) and error.
    int endReason = -1;
    int endError = 0;
};

class MpvEngineThread {
public:
    // Events taken from the engine per pass of the thread, between commands.
    static constexpr int kEventsPerPass = 64;

    // Takes the core's events from now on (its wake-up callback becomes this
    // thread's). `onEvents` runs on the thread whenever events were added,
    // until detach(): it may only queue work.
    MpvEngineThread(mpv_handle* core, std::function<void()> onEvents);
    // Stops the thread, which may wait for the engine: only where that is
    // allowed (releaseEngine ends it on a thread of its own). Frees nothing.
    ~MpvEngineThread();
    MpvEngineThread(const MpvEngineThread&) = delete;
    MpvEngineThread& operator=(const MpvEngineThread&) = delete;

    // Any thread; sent in the order given, never waited for. The engine's
    // answer comes as a command reply event with `reply`, also when it
    // refused the command.
    void command(std::vector<QByteArray> args, quint64 reply = 0);
    // Any thread: up to `most` events in the engine's order; `more` tells
    // whether others wait. Of a property changed again before it was taken,
    // only the latest value waits.
    std::vector<EngineEvent> takeEvents(int most, bool* more = nullptr);
    // No call of `onEvents` once this returns; never waits for the engine.
    void detach();
    mpv_handle* core() const { return core_; }
    // Commands handed to the engine so far.
    int commandsSent() const;

private:
    struct Command {
        std::vector<QByteArray> args;
        quint64 reply = 0;
    };

    static void fromEngine(void* self);
    void run();
    void add(std::vector<EngineEvent> events);

    mpv_handle* const core_;
    mutable std::mutex mutex_;
    std::condition_variable asked_;
    bool stop_ = false;
    // What it sent before it knew whom to wake is taken at once.
    bool engineWoke_ = true;
    std::deque<Command> commands_;
    std::deque<EngineEvent> events_;
    std::function<void()> onEvents_;
    int sent_ = 0;
    std::thread thread_;
};

} // namespace qv::video
