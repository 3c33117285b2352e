#include "features/casting/ndi_video_feeder.h"

#include "base/errors.h"
#include "platform/cast_host/cast_video.h"
#include "platform/paint/banded_paint.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

namespace qv::casting {

NdiVideoFeeder::NdiVideoFeeder() = default;

NdiVideoFeeder::~NdiVideoFeeder() = default;

void NdiVideoFeeder::sync(const std::optional<media::VideoIntent>& intent) {
    if (intent == intent_ && (video_ || !intent))
        return;
    stop();
    if (!intent)
        return;
    // Throws before anything is kept: a video that cannot start leaves none.
    // The cast windows that play the file share this engine, so the stream
    // and the projector show the same picture.
    auto video = cast_host::sharedCastVideo(intent->path, intent->isBackground);
    intent_ = intent;
    video_ = std::move(video);
    if (!intent->isBackground)
        video_->setMuted(muted_);
    cast_host::CastVideo* raw = video_.get();
    listening_ = std::make_unique<QObject>();
    QObject::connect(raw, &cast_host::CastVideo::pictureChanged, listening_.get(), [this] {
        if (onPicture)
            onPicture();
    });
    // A file of sound alone: the frame to send is the screen, from now on.
    QObject::connect(raw, &cast_host::CastVideo::noPicture, listening_.get(), [this] {
        if (onPicture)
            onPicture();
        if (onSoundAlone)
            onSoundAlone();
    });
    QObject::connect(raw, &cast_host::CastVideo::positionChanged, listening_.get(),
                     [this](qint64 positionMs, qint64 durationMs, bool playing) {
                         if (onPosition)
                             onPosition(positionMs, durationMs, playing);
                     });
    QObject::connect(raw, &cast_host::CastVideo::failed, listening_.get(),
                     [this](const QString& message) {
                         if (onFailed)
                             onFailed(message);
                     });
}

void NdiVideoFeeder::stop() {
    listening_.reset();
    video_.reset();
    intent_.reset();
    composedVideoTimeMs_ = -1;
    blackout_ = cast_host::Blackout::live;
}

void NdiVideoFeeder::setMuted(bool muted) {
    muted_ = muted;
    // A background video is always silent.
    if (video_ && !video_->background())
        video_->setMuted(muted);
}

QByteArray NdiVideoFeeder::compose(const QByteArray& rgba, int width, int height) const {
    if (!video_ || width <= 0 || height <= 0 || rgba.size() != qsizetype(width) * height * 4)
        return rgba;
    const QImage& picture = video_->picture();
    if (picture.isNull() && !video_->hasNoPicture())
        return rgba;
    // The broom hides a live video, and one of sound alone has nothing to
    // show: the screen (the background alone) goes out as it is. A background
    // video is the background and stays (without a picture, black).
    if (!video_->background() && (blackout_ == cast_host::Blackout::clear || picture.isNull()))
        return rgba;
    // Into the buffer of the frame composed before, once the sender let go of
    // it: a fresh image and a fresh copy of 8 MB for every picture cost their
    // page faults on the event loop, up to 200 ms at a go-live under load.
    const qsizetype bytes = qsizetype(width) * height * 4;
    if (composed_.size() != bytes || !composed_.isDetached())
        composed_ = QByteArray(bytes, Qt::Uninitialized);
    QImage out(reinterpret_cast<uchar*>(composed_.data()), width, height, width * 4,
               QImage::Format_RGBA8888_Premultiplied);
    out.fill(Qt::black);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // In bands: drawn whole, the dim and the screen over the picture
        // waited on the event loop for Qt's pool threads.
        paint::paintInBands(p, out.rect(), [&] {
            if (!picture.isNull())
                p.drawImage(cast_host::letterbox(picture.size(), out.rect()), picture);
            if (video_->background()) {
                const int dim = std::clamp(intent_ ? intent_->dimPct : 0, 0, 100);
                if (dim > 0)
                    p.fillRect(out.rect(), QColor(0, 0, 0, dim * 255 / 100));
            }
            // White or black covers the video as on the cast windows.
            if (blackout_ == cast_host::Blackout::white)
                p.fillRect(out.rect(), Qt::white);
            else if (blackout_ == cast_host::Blackout::black)
                p.fillRect(out.rect(), Qt::black);
            if (video_->background()) {
                // The live screen over its background video, with its
                // transparency.
                const QImage screen(reinterpret_cast<const uchar*>(rgba.constData()), width, height,
                                    width * 4, QImage::Format_RGBA8888);
                p.drawImage(0, 0, screen);
            }
        });
        composedVideoTimeMs_ = video_->pictureTimeMs();
    }
    // Black first, then only opaque layers and covers over it: every pixel is
    // opaque, so its premultiplied bytes are its straight RGBA bytes.
    return composed_;
}

} // namespace qv::casting
