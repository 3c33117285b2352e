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
    // after each new picture, until detach(): it may only queue work. With
    // `screenCopy`, each picture comes in the screen's format as well.
    MpvRenderThread(mpv_render_context* context, QSize size, std::function<void()> onPicture,
                    bool screenCopy = false);
    // Stops the thread, which may wait for the engine: only where that is
    // allowed (releaseEngine ends it on a thread of its own). Frees nothing.
    ~MpvRenderThread();
    MpvRenderThread(const MpvRenderThread&) = delete;
    MpvRenderThread& operator=(const MpvRenderThread&) = delete;

    // Any thread. The next picture has this size.
    void setSize(QSize size);
    // Any thread: the latest picture (null before the first), RGBX, and how
    // many were drawn so far. `screen` gets the same picture in
    // Format_RGB32 (with `screenCopy`), which a window draws as it is,
    // without Qt's pool threads.
    QImage picture(QImage* screen = nullptr) const;
    int pictures() const;
    // No call of `onPicture` nor from the engine once this returns.
    void detach();
    mpv_render_context* context() const { return context_; }

private:
    static void fromEngine(void* self);
    void run();
    static QImage* freeBuffer(std::vector<QImage>& buffers, QSize size, QImage::Format format);

    mpv_render_context* context_;
    mutable std::mutex mutex_;
    std::condition_variable asked_;
    bool update_ = true;
    bool stop_ = false;
    QSize size_;
    std::function<void()> onPicture_;
    const bool screenCopy_;
    QImage latest_;
    QImage latestScreen_;
    int pictures_ = 0;
    // Render thread only: the images drawn into, reused once nobody else
    // holds them.
    std::vector<QImage> buffers_;
    std::vector<QImage> screenBuffers_;
    std::thread thread_;
};

} // namespace qv::video
