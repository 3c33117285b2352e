#include "platform/video/mpv_render_thread.h"

#include "platform/video/mpv_api.h"

namespace qv::video {

MpvRenderThread::MpvRenderThread(mpv_render_context* context, QSize size,
                                 std::function<void()> onPicture, bool screenCopy)
    : context_(context), size_(size), onPicture_(std::move(onPicture)), screenCopy_(screenCopy) {
    mpv_render_context_set_update_callback(context_, &MpvRenderThread::fromEngine, this);
    thread_ = std::thread([this] { run(); });
}

MpvRenderThread::~MpvRenderThread() {
    detach();
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    asked_.notify_one();
    thread_.join();
}

void MpvRenderThread::setSize(QSize size) {
    const std::lock_guard lock(mutex_);
    size_ = size;
}

QImage MpvRenderThread::picture(QImage* screen) const {
    const std::lock_guard lock(mutex_);
    if (screen)
        *screen = latestScreen_;
    return latest_;
}

int MpvRenderThread::pictures() const {
    const std::lock_guard lock(mutex_);
    return pictures_;
}

void MpvRenderThread::detach() {
    // Waits for a callback under way (the engine holds its own lock while it
    // calls), never for a render.
    mpv_render_context_set_update_callback(context_, nullptr, nullptr);
    const std::lock_guard lock(mutex_);
    onPicture_ = nullptr;
}

void MpvRenderThread::fromEngine(void* self) {
    auto* thread = static_cast<MpvRenderThread*>(self);
    {
        const std::lock_guard lock(thread->mutex_);
        thread->update_ = true;
    }
    thread->asked_.notify_one();
}

QImage* MpvRenderThread::freeBuffer(std::vector<QImage>& buffers, QSize size,
                                    QImage::Format format) {
    for (QImage& buffer : buffers)
        if (buffer.size() == size && buffer.isDetached())
            return &buffer;
    // The picture shown and the one handed over are held elsewhere: with a
    // third to draw into, most pictures need no new memory. Past four the
    // oldest is let go (its holders free it).
    std::erase_if(buffers, [&](const QImage& b) { return b.size() != size; });
    if (buffers.size() >= 4)
        buffers.erase(buffers.begin());
    buffers.emplace_back(size, format);
    return &buffers.back();
}

void MpvRenderThread::run() {
    for (;;) {
        QSize size;
        {
            std::unique_lock lock(mutex_);
            asked_.wait(lock, [this] { return stop_ || update_; });
            if (stop_)
                return;
            update_ = false;
            size = size_;
        }
        // The engine's lock is never taken under ours: its callback takes ours.
        if (!(mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME) || size.isEmpty())
            continue;
        QImage* target = freeBuffer(buffers_, size, QImage::Format_RGBX8888);
        int dims[2] = {size.width(), size.height()};
        size_t stride = static_cast<size_t>(target->bytesPerLine());
        // Drawn at once: by default the call waits until the picture's time
        // to show has come.
        int block = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, dims},
                                     {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("rgb0")},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, target->bits()},
                                     {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_render(context_, params) < 0)
            continue;
        // The engine leaves the padding byte at 0; the picture's format
        // promises 255 there, and whoever paints it with alpha reads it.
        for (int y = 0; y < target->height(); ++y) {
            uchar* row = target->scanLine(y);
            for (int x = 0; x < target->width(); ++x)
                row[x * 4 + 3] = 0xFF;
        }
        QImage screen;
        if (screenCopy_) {
            // Red and blue trade places; here, not on the event loop, where
            // Qt converts a picture of the screen's size on its pool threads.
            QImage* copy = freeBuffer(screenBuffers_, size, QImage::Format_RGB32);
            for (int y = 0; y < target->height(); ++y) {
                const uchar* in = target->constScanLine(y);
                auto* out = reinterpret_cast<QRgb*>(copy->scanLine(y));
                for (int x = 0; x < target->width(); ++x)
                    out[x] = qRgb(in[x * 4], in[x * 4 + 1], in[x * 4 + 2]);
            }
            screen = *copy;
        }
        const std::lock_guard lock(mutex_);
        latest_ = *target;
        latestScreen_ = std::move(screen);
        ++pictures_;
        if (onPicture_)
            onPicture_();
    }
}

} // namespace qv::video
