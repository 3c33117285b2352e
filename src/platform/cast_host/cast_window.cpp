#include "platform/cast_host/cast_window.h"

#include "platform/cast_host/cast_video.h"
#include "platform/paint/banded_paint.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace qv::cast_host {

QRect letterbox(QSize content, QRect box) {
    if (content.isEmpty() || box.isEmpty())
        return {};
    const QSize fitted = content.scaled(box.size(), Qt::KeepAspectRatio);
    return QRect(box.x() + (box.width() - fitted.width()) / 2,
                 box.y() + (box.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

CastWindow::CastWindow(QString displayId, QScreen* screen)
    // A tool window: showing an ordinary one closes the console's open popup
    // (the casting menu, from which displays are switched on one by one).
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), displayId_(std::move(displayId)),
      screen_(screen) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::BlankCursor);
    setWindowTitle(QStringLiteral("QuorVantis output"));
    holdLimit_.setSingleShot(true);
    connect(&holdLimit_, &QTimer::timeout, this, &CastWindow::release);
}

CastWindow::~CastWindow() = default;

bool CastWindow::showOnScreen() {
    if (!screen_)
        return false;
    if (!QGuiApplication::screens().contains(screen_))
        return false;
    setScreen(screen_);
    setGeometry(screen_->geometry());
    // Not showFullScreen(): it activates the window, which would take the
    // keys from the console.
    setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) |
                   Qt::WindowFullScreen);
    setVisible(true);
    QWindow* handle = windowHandle();
    if (!handle)
        return false;
    handle->setScreen(screen_);
    // On that display only when the window's own place lies on it.
    return isVisible() && handle->screen() == screen_ &&
           screen_->geometry().contains(handle->geometry().center());
}

void CastWindow::pushFrame(QByteArray rgba, int width, int height) {
    frame_ = std::move(rgba);
    frameWidth_ = width;
    frameHeight_ = height;
    freshFrame_ = true;
    if (awaitFrame_) {
        awaitFrame_ = false;
        releaseWhenReady();
    }
    // Painted now, not when the event loop comes to this window's update:
    // by then the console's own layouts and repaints, queued on the same
    // loop, would have kept the new verse off the projector.
    repaint();
}

void CastWindow::startVideo(const QString& path, bool background, int dimPct) {
    // What shows stands until the video's first picture, and under a
    // background video until the frame that goes over it: the frame held now
    // shows the screen from before.
    hold(true, background);
    dropVideo();
    try {
        video_ = sharedCastVideo(path, background);
    } catch (...) {
        // No video: the frames come again.
        hold(false, true);
        throw;
    }
    dimPct_ = std::clamp(dimPct, 0, 100);
    blackout_ = Blackout::live;
    // The frame held is the screen from before a live video; frames pause
    // while it plays, and the broom must not bring that screen back.
    if (!background)
        frame_.clear();
    freshFrame_ = false;
    // Each picture is painted as it comes, when NDI sends it: left to the
    // loop's turn for updates it waited behind the console's work and the
    // engine's next pictures, and the projector showed the video behind NDI.
    connect(video_.get(), &CastVideo::pictureChanged, this, [this] {
        if (awaitPicture_)
            releaseWhenReady();
        repaint();
    });
    connect(video_.get(), &CastVideo::failed, this, [this](const QString& message) {
        releaseWhenReady();
        Q_EMIT videoFailed(displayId_, message);
    });
    connect(video_.get(), &CastVideo::positionChanged, this,
            [this](qint64 position, qint64 duration, bool playing) {
                Q_EMIT videoPosition(displayId_, position, duration, playing);
            });
    connect(video_.get(), &CastVideo::noPicture, this, [this, path] { videoHasNoPicture(path); });
    // An engine that another output plays has its picture already, or knows
    // that it has none.
    if (video_->hasNoPicture()) {
        videoHasNoPicture(path);
        return;
    }
    releaseWhenReady();
    update();
}

void CastWindow::videoHasNoPicture(const QString& path) {
    // Under a background video the frames flow already; only what stands
    // waits for them, and not for a picture.
    const bool live = !video_->background();
    if (live) {
        // Sound alone: no picture will come, and the frames (the background
        // alone, as under the broom) take its place once they flow again.
        // What stands waits for the first of them, not for the picture.
        hold(false, !freshFrame_);
    }
    releaseWhenReady();
    update();
    if (live)
        Q_EMIT videoNoPicture(displayId_, path);
}

void CastWindow::stopVideo() {
    if (video_) {
        // What replaces the video comes as the next frame; one that came
        // while a live video played (under the broom, or just before the
        // stop) is already that.
        const bool ready = freshFrame_ && !video_->background();
        if (!ready)
            hold(false, true);
    }
    dropVideo();
    update();
}

void CastWindow::dropVideo() {
    if (video_)
        disconnect(video_.get(), nullptr, this, nullptr);
    video_.reset();
    paintedVideoTimeMs_ = -1;
    blackout_ = Blackout::live;
    dimPct_ = 0;
}

void CastWindow::setBlackout(Blackout blackout) {
    if (video_ && blackout != blackout_) {
        if (video_->background() || video_->hasNoPicture()) {
            // The frames over it change with the cover: the next one shows it.
            hold(awaitPicture_, true);
        } else if (blackout == Blackout::clear) {
            // The frames, the background alone, come again in its place.
            hold(false, true);
        } else if (blackout_ == Blackout::clear) {
            // The background the broom showed is not what comes back.
            frame_.clear();
            freshFrame_ = false;
        }
    }
    blackout_ = blackout;
    update();
}

void CastWindow::hold(bool untilPicture, bool untilFrame) {
    if (held_.isNull()) {
        // Nothing shown yet: nothing to keep.
        if (!isVisible() || size().isEmpty())
            return;
        const qreal ratio = devicePixelRatio();
        held_ = QImage(size() * ratio, QImage::Format_RGB32);
        held_.setDevicePixelRatio(ratio);
        QPainter painter(&held_);
        paint::paintInBands(painter, rect(), [&] { paintScreen(painter); });
    }
    awaitPicture_ = untilPicture;
    awaitFrame_ = untilFrame;
    // From this change on. A first picture takes the engine far longer than
    // a frame takes the console: cut at a frame's limit, the window showed
    // black before the video came.
    holdLimit_.start(untilPicture ? CastVideo::kFirstPictureWaitMs : kHoldMs);
}

void CastWindow::releaseWhenReady() {
    if (held_.isNull())
        return;
    if (awaitPicture_ && video_ && video_->picture().isNull() && !video_->hasFailed() &&
        !video_->hasNoPicture())
        return;
    if (awaitFrame_) {
        // The picture is in; the frame to go over it has a frame's limit.
        if (awaitPicture_) {
            awaitPicture_ = false;
            holdLimit_.start(kHoldMs);
        }
        return;
    }
    release();
}

void CastWindow::release() {
    held_ = QImage();
    awaitPicture_ = false;
    awaitFrame_ = false;
    holdLimit_.stop();
    update();
}

void CastWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
}

void CastWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // In bands: drawn whole, a picture scaled or in another format than the
    // window's waited on the event loop for Qt's pool threads.
    paint::paintInBands(painter, rect(), [&] {
        if (!held_.isNull())
            painter.drawImage(rect(), held_);
        else
            paintScreen(painter);
    });
}

void CastWindow::paintScreen(QPainter& painter) {
    painter.fillRect(rect(), Qt::black);
    paintVideo(painter);
    // A live video is shown alone; frames go over a background video only,
    // or in place of a live video the broom hides or that has no picture.
    if (!video_ || video_->background() || framesInPlaceOfVideo())
        paintFrame(painter);
}

bool CastWindow::framesInPlaceOfVideo() const {
    return video_ && !video_->background() &&
           (blackout_ == Blackout::clear || video_->hasNoPicture());
}

void CastWindow::paintVideo(QPainter& painter) {
    if (!video_ || framesInPlaceOfVideo())
        return;
    // In the window's own format: at the window's size it is copied as it
    // is, where the engine's RGBX took ten times as long to draw.
    const QImage& picture =
        video_->screenPicture().isNull() ? video_->picture() : video_->screenPicture();
    if (!picture.isNull()) {
        painter.drawImage(letterbox(picture.size(), rect()), picture);
        paintedVideoTimeMs_ = video_->pictureTimeMs();
    }
    if (video_->background() && dimPct_ > 0)
        painter.fillRect(rect(), QColor(0, 0, 0, dimPct_ * 255 / 100));
    if (blackout_ == Blackout::white)
        painter.fillRect(rect(), Qt::white);
    else if (blackout_ == Blackout::black)
        painter.fillRect(rect(), Qt::black);
}

void CastWindow::paintFrame(QPainter& painter) {
    if (frame_.isEmpty())
        return;
    // A view of the shared buffer; nothing is copied.
    const QImage image(reinterpret_cast<const uchar*>(frame_.constData()), frameWidth_,
                       frameHeight_, frameWidth_ * 4, QImage::Format_RGBA8888);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(letterbox(image.size(), rect()), image);
}

} // namespace qv::cast_host

#include "moc_cast_window.cpp"
