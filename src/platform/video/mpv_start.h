#pragma once

// Making an engine waits for its core's thread at every step: each option set
// before its start-up, the start-up, a render context, each property it
// observes. On the event loop that stopped the console at a go-live (one
// option call waited 300 ms under load). An engine is made here on a thread
// of its own and handed to its owner, who takes it on the loop.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;
struct mpv_handle;
struct mpv_render_context;

namespace qv::video {

// What an engine is made with, besides the safe options every player has.
struct EngineRecipe {
    // Set before start-up, after the safe ones.
    std::vector<std::pair<QByteArray, QByteArray>> options;
    // A software render context, made before the file opens.
    bool render = false;
    // Observed once started, with the ids 1, 2, ... in this order, each with
    // its mpv_format.
    std::vector<std::pair<QByteArray, int>> observed;
    // Opened once made (an existing regular file; none when empty); its
    // answer comes as the command reply event with `fileReply`.
    QString file;
    quint64 fileReply = 0;
};

// An engine handed over: its owner drives it on the loop and ends it with
// releaseEngine. Without a core, why none could be made.
struct MadeEngine {
    mpv_handle* core = nullptr;
    mpv_render_context* render = nullptr;
    QString error;
};

// One engine being made. Whoever holds it takes the engine once made; an
// engine its holder let go of untaken is ended as soon as it is made.
class PendingEngine {
public:
    // Starts at once. Call useNumericCLocale() first, on the loop. `made` is
    // called once on `context`'s thread when the engine (or the failure) is
    // ready to take, never once this object is gone; `context` must outlive
    // this object (its owner, typically). Both may be empty: then poll take().
    PendingEngine(EngineRecipe recipe, QObject* context = nullptr, std::function<void()> made = {});
    ~PendingEngine();
    PendingEngine(const PendingEngine&) = delete;
    PendingEngine& operator=(const PendingEngine&) = delete;

    // The engine or its failure once ready (once), none before.
    std::optional<MadeEngine> take();

    struct Handoff;

private:
    std::shared_ptr<Handoff> handoff_;
};

// The options that keep outside configuration and code out of a player. Set
// on the thread that makes the engine, never on the loop (each waits for the
// core's thread).
void applySafeOptions(mpv_handle* mpv);

} // namespace qv::video
