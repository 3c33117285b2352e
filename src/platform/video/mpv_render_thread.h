#pragma once

// An engine's pictures drawn by the software renderer on a thread of their
// own. A render call waits for the engine's video output whenever that is busy
// (a file that opens, a picture of a new size, a decoder behind), for hundreds
// of milliseconds under load; on the event loop that stopped the console.
// Here the loop only takes the finished picture.

#include <QImage>
#include <QSize>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct mpv_render_context;

namespace qv::video {

class MpvRenderThread {
public:
    // Takes the context (its update callback becomes this thread's) and starts
    // drawing into pictures of `size`. `onPicture` runs on the render thread
    // after each new picture, until detach(): it may only queue work.
    MpvRenderThread(mpv_render_context* context, QSize size, std::function<void()> onPicture);
    // Stops the thread, which may wait for the engine: only where that is
    // allowed (releaseEngine ends it on a thread of its own). Frees nothing.
    ~MpvRenderThread();
    MpvRenderThread(const MpvRenderThread&) = delete;
    MpvRenderThread& operator=(const MpvRenderThread&) = delete;

    // Any thread. The next picture has this size.
    void setSize(QSize size);
    // Any thread: the latest picture (null before the first) and how many
    // were drawn so far.
    QImage picture() const;
    int pictures() const;
    // No call of `onPicture` nor from the engine once this returns.
    void detach();
    mpv_render_context* context() const { return context_; }

private:
    static void fromEngine(void* self);
    void run();
    QImage* freeBuffer(QSize size);

    mpv_render_context* context_;
    mutable std::mutex mutex_;
    std::condition_variable asked_;
    bool update_ = true;
    bool stop_ = false;
    QSize size_;
    std::function<void()> onPicture_;
    QImage latest_;
    int pictures_ = 0;
    // Render thread only: the images drawn into, reused once nobody else
    // holds them.
    std::vector<QImage> buffers_;
    std::thread thread_;
};

} // namespace qv::video
