#pragma once

// Ending an engine waits for its threads (a decoder that finishes its packet,
// the audio output that closes its device, the video output that lets go of
// its last picture), which can take long under load and for ever when one of
// them hangs. The event loop never waits for that: an engine is handed over
// here and ended on a thread of its own.

#include <memory>

struct mpv_handle;
struct mpv_render_context;

namespace qv::video {

class MpvEngineThread;
class MpvRenderThread;

// Call on the thread that drives the engine, once nothing else will. No
// callback of ours comes after this returns; the render context, then the
// core, are freed on another thread. Either may be null.
void releaseEngine(mpv_handle* core, mpv_render_context* render = nullptr);
// The same for an engine drawn on a render thread: the thread stops, then its
// context and the core are freed, all on the other thread.
void releaseEngine(mpv_handle* core, std::unique_ptr<MpvRenderThread> renderer);
// The same for an engine driven by its engine thread (its core), drawn on a
// render thread or into a bare context (either or none): the engine thread
// stops first, a command it is sending included, on the other thread.
void releaseEngine(std::unique_ptr<MpvEngineThread> engine,
                   std::unique_ptr<MpvRenderThread> renderer = nullptr,
                   mpv_render_context* render = nullptr);

// An engine whose making goes on after its owner let go of it counts as
// ending from expectEndingEngine() until endingEngineHandedOver(), which
// comes after it was handed to releaseEngine (or was never made).
void expectEndingEngine();
void endingEngineHandedOver();

// Waits until every engine released so far has ended, up to timeoutMs; false
// when one has not. The program waits here before it exits.
bool waitForReleasedEngines(int timeoutMs);

// Engines released and not ended yet.
int enginesEnding();

} // namespace qv::video
