#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace qv::video {

struct MpvFunctions;

// Opens libmpv on a thread of its own, so the program's start-up does not
// wait for it, and checks that a player core can be made. The calls of
// platform/video/mpv_api.h wait for the opening of the run's library
// (`mediaLibrary()`) when they come before it has ended.
class MediaLibrary {
public:
    // The file names tried in order, as the dynamic loader finds them.
    explicit MediaLibrary(QStringList fileNames);
    ~MediaLibrary();
    MediaLibrary(const MediaLibrary&) = delete;
    MediaLibrary& operator=(const MediaLibrary&) = delete;

    // Starts the opening (once); returns at once.
    void start();
    bool started();
    // True once the opening has ended, loaded or not.
    bool ended();
    // Starts the opening if needed and waits for its functions: none when
    // the library could not be opened.
    const MpvFunctions* functions();
    // Starts the opening if needed and waits until it has ended, the check
    // of a player core included: what failed, or none.
    std::optional<QString> wait();
    // Calls `done` on the application's thread once the opening has ended
    // (started by `start` or by the first call), with what failed or none,
    // also when it had already ended; never when `context` is gone by then.
    // Call it on the application's thread.
    void whenLoaded(QObject* context, std::function<void(std::optional<QString>)> done);

private:
    void open();

    const QStringList fileNames_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    bool started_ = false;
    bool resolved_ = false; // functions_ is final
    bool ended_ = false;    // error_ is final
    std::unique_ptr<MpvFunctions> functions_;
    std::optional<QString> error_;
};

// The calls of libmpv that wait for an engine's threads (making or setting
// one up, a command or property set, queued or not, taking its events or its
// wake-up callback, a picture drawn, an ending) that ran on the application's
// thread so far: how many, and their names, each once. The program makes none
// there: on the loop they stopped the console while the engine was busy.
struct EngineWaitsOnTheLoop {
    int calls = 0;
    QStringList names;
};
EngineWaitsOnTheLoop engineWaitsOnTheLoop();

// The run's libmpv: "libmpv.so.2", the version whose headers the program is
// built with, then "libmpv.so".
MediaLibrary& mediaLibrary();

} // namespace qv::video
