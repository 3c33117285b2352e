/*
 * Makes an mpv engine on a detached thread and passes it to its owner through a shared handoff
 * guarded by a mutex. The constructor starts the thread, makeEngine builds without the lock, and
 * hand stores the result and posts the notification, or ends the engine when the owner has gone.
 * The stage and the abandoned flag tell both sides who must release it. Thread and owner each hold
 * the handoff by shared_ptr, so it outlives whichever goes first.
 */
#include "platform/video/mpv_start.h"

#include "platform/video/mpv_api.h"
#include "platform/video/mpv_release.h"
#include "platform/video/safe_mpv.h"

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <thread>

namespace qv::video {

// The stage moves from making to made to taken and does not go back; engine holds a result only
// while the stage is made. Once the thread runs, the fields are used under the mutex.
struct PendingEngine::Handoff {
    enum class Stage { making, made, taken };
    std::mutex mutex;
    Stage stage = Stage::making;
    bool abandoned = false;
    MadeEngine engine;
    QObject* context = nullptr;
    std::function<void()> made;
};

namespace {

// Returns either a core with an empty error or an error with both pointers null; a failure after
// the core exists ends what was made so far.
MadeEngine makeEngine(const EngineRecipe& recipe) {
    MadeEngine made;
    mpv_handle* core = mpv_create();
    if (!core) {
        made.error = QStringLiteral("the video engine could not be created");
        return made;
    }
    applySafeOptions(core);
    for (const auto& [name, value] : recipe.options)
        mpv_set_option_string(core, name.constData(), value.constData());
    if (mpv_initialize(core) < 0) {
        mpv_terminate_destroy(core);
        made.error = QStringLiteral("the video engine could not start");
        return made;
    }
    mpv_render_context* render = nullptr;
    if (recipe.render) {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&render, core, params) < 0) {
            mpv_terminate_destroy(core);
            made.error = QStringLiteral("the video engine could not render");
            return made;
        }
    }
    quint64 id = 0;
    for (const auto& [name, format] : recipe.observed)
        mpv_observe_property(core, ++id, name.constData(), static_cast<mpv_format>(format));
    // Comes last, so the render context and the observers are in place before playback starts. An
    // empty file is no failure: the engine is handed over with nothing loaded.
    if (!recipe.file.isEmpty() && !loadFile(core, recipe.file, recipe.fileReply)) {
        // libmpv wants the render context freed before its core is destroyed.
        if (render)
            mpv_render_context_free(render);
        mpv_terminate_destroy(core);
        made.error = QStringLiteral("the video engine could not open ") + recipe.file;
        return made;
    }
    made.core = core;
    made.render = render;
    return made;
}

void hand(const std::shared_ptr<PendingEngine::Handoff>& handoff, MadeEngine engine) {
    using Stage = PendingEngine::Handoff::Stage;
    {
        const std::lock_guard lock(handoff->mutex);
        if (!handoff->abandoned) {
            handoff->engine = std::move(engine);
            handoff->stage = Stage::made;
            // Posted under the lock: the holder, whose destructor takes it
            // first, has not begun to go.
            if (handoff->context && handoff->made)
                QMetaObject::invokeMethod(
                    handoff->context,
                    [handoff] {
                        // Copied under the lock but called after it is released: the callback may
                        // call take or destroy the pending engine, and both lock this same
                        // non-recursive mutex.
                        std::function<void()> made;
                        {
                            const std::lock_guard lock(handoff->mutex);
                            if (handoff->abandoned)
                                return;
                            made = handoff->made;
                        }
                        // May let go of the pending engine.
                        if (made)
                            made();
                    },
                    Qt::QueuedConnection);
            return;
        }
    }
    // Nobody takes it.
    if (engine.core || engine.render)
        releaseEngine(engine.core, engine.render);
    // Answers the expectEndingEngine of the destructor. It is called for a failed making too,
    // because the destructor announced the ending before the result was known.
    endingEngineHandedOver();
}

} // namespace

PendingEngine::PendingEngine(EngineRecipe recipe, QObject* context, std::function<void()> made)
    : handoff_(std::make_shared<Handoff>()) {
    handoff_->context = context;
    handoff_->made = std::move(made);
    // One thread per engine: one whose core hangs holds up no other.
    std::thread([handoff = handoff_, recipe = std::move(recipe)] {
        // The thread holds the handoff, not the PendingEngine, which may be gone before the engine
        // is made.
        hand(handoff, makeEngine(recipe));
    }).detach();
}

PendingEngine::~PendingEngine() {
    MadeEngine untaken;
    {
        const std::lock_guard lock(handoff_->mutex);
        handoff_->abandoned = true;
        handoff_->made = nullptr;
        switch (handoff_->stage) {
        // Announced while the lock is held: hand needs the lock to see abandoned, so it cannot
        // report the ending before it is expected.
        case Handoff::Stage::making:
            // Ends once made; the program waits for it as for any engine
            // that ends.
            expectEndingEngine();
            break;
        // Moved out here and released after the lock. A notification still queued finds abandoned
        // set and does nothing.
        case Handoff::Stage::made:
            untaken = std::exchange(handoff_->engine, {});
            break;
        case Handoff::Stage::taken:
            break;
        }
    }
    if (untaken.core || untaken.render)
        releaseEngine(untaken.core, untaken.render);
}

// A failed making also yields a value, with error set and no core; nullopt means not made yet or
// already taken.
std::optional<MadeEngine> PendingEngine::take() {
    const std::lock_guard lock(handoff_->mutex);
    if (handoff_->stage != Handoff::Stage::made)
        return std::nullopt;
    handoff_->stage = Handoff::Stage::taken;
    return std::exchange(handoff_->engine, {});
}

// Must run before mpv_initialize, where mpv reads its configuration and loads scripts.
void applySafeOptions(mpv_handle* mpv) {
    // A file that is a playlist, a reference movie or a stream index could make
    // the engine open other files or addresses: only the file itself is read.
    for (const auto& [name, value] : {std::pair{"config", "no"},
                                      {"load-scripts", "no"},
                                      {"ytdl", "no"},
                                      {"osc", "no"},
                                      {"load-stats-overlay", "no"},
                                      {"load-osd-console", "no"},
                                      {"load-auto-profiles", "no"},
                                      {"terminal", "no"},
                                      {"input-default-bindings", "no"},
                                      {"input-vo-keyboard", "no"},
                                      {"access-references", "no"},
                                      {"ordered-chapters", "no"},
                                      {"sub-auto", "no"},
                                      {"audio-file-auto", "no"},
                                      {"cover-art-auto", "no"},
                                      {"demuxer-lavf-o", "protocol_whitelist=file"}})
        mpv_set_option_string(mpv, name, value);
}

} // namespace qv::video
