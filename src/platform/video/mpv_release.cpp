#include "platform/video/mpv_release.h"

#include "platform/video/mpv_api.h"
#include "platform/video/mpv_engine_thread.h"
#include "platform/video/mpv_render_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qv::video {

namespace {

class EngineEnder {
public:
    ~EngineEnder() {
        // At exit the library's own code goes next: the last engines end
        // first. The program bounds this wait itself (waitForReleasedEngines).
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return ending_ == 0; });
    }

    void end(mpv_handle* core, mpv_render_context* render,
             std::unique_ptr<MpvRenderThread> renderer = nullptr,
             std::unique_ptr<MpvEngineThread> engine = nullptr) {
        {
            const std::lock_guard lock(mutex_);
            ++ending_;
        }
        // One thread per engine: one that hangs keeps no other from ending.
        std::thread([this, core, render, renderer = std::move(renderer),
                     engine = std::move(engine)]() mutable {
            // Its last command may wait for the engine's lock; it lets go of
            // the core's wake-up callback as it stops.
            if (engine)
                engine.reset();
            else if (core)
                mpv_set_wakeup_callback(core, nullptr, nullptr);
            // Its last render may wait for the engine.
            renderer.reset();
            if (render)
                mpv_render_context_free(render);
            if (core)
                mpv_terminate_destroy(core);
            const std::lock_guard lock(mutex_);
            --ending_;
            ended_.notify_all();
        }).detach();
    }

    void expect() {
        const std::lock_guard lock(mutex_);
        ++ending_;
    }

    void handedOver() {
        const std::lock_guard lock(mutex_);
        --ending_;
        ended_.notify_all();
    }

    bool wait(int timeoutMs) {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this] { return ending_ == 0; });
    }

    int ending() {
        const std::lock_guard lock(mutex_);
        return ending_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int ending_ = 0;
};

EngineEnder& engineEnder() {
    static EngineEnder ender;
    return ender;
}

} // namespace

void releaseEngine(mpv_handle* core, mpv_render_context* render) {
    if (!core && !render)
        return;
    // Both take the lock the engine holds while it calls back, so no call is
    // under way once they return.
    if (render)
        mpv_render_context_set_update_callback(render, nullptr, nullptr);
    engineEnder().end(core, render);
}

void releaseEngine(mpv_handle* core, std::unique_ptr<MpvRenderThread> renderer) {
    if (!renderer) {
        releaseEngine(core);
        return;
    }
    renderer->detach();
    mpv_render_context* render = renderer->context();
    engineEnder().end(core, render, std::move(renderer));
}

void releaseEngine(std::unique_ptr<MpvEngineThread> engine,
                   std::unique_ptr<MpvRenderThread> renderer, mpv_render_context* render) {
    if (!engine) {
        if (renderer)
            releaseEngine(nullptr, std::move(renderer));
        else
            releaseEngine(nullptr, render);
        return;
    }
    engine->detach();
    mpv_handle* core = engine->core();
    if (renderer) {
        renderer->detach();
        render = renderer->context();
    } else if (render) {
        mpv_render_context_set_update_callback(render, nullptr, nullptr);
    }
    engineEnder().end(core, render, std::move(renderer), std::move(engine));
}

void expectEndingEngine() {
    engineEnder().expect();
}

void endingEngineHandedOver() {
    engineEnder().handedOver();
}

bool waitForReleasedEngines(int timeoutMs) {
    return engineEnder().wait(timeoutMs);
}

int enginesEnding() {
    return engineEnder().ending();
}

} // namespace qv::video
