/*
 * A widget that plays one video file and paints the frames itself. Nothing is made until the first
 * show, when setUp() makes the EnginePlayer, sizes its output and starts openAndReport() as a
 * separate task. That task answers through ready() or fail(), or through a plain update() when
 * setPath() started it. Each frameChanged of the output asks for a repaint, and paintEvent() draws
 * the latest frame.
 */
#include "features/media/playback/media_video_player.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "core/ui/app_typography.h"
#include "features/media/playback/engine_player.h"
#include "platform/paint/banded_paint.h"

#include <QPainter>

namespace qv::media {

namespace {

// The player lives on with the set-up until the file is open or refused, so
// a card closed while its file opens releases the engine only afterwards.
QCoro::Task<> openAndReport(QPointer<MediaVideoPlayer> self, std::shared_ptr<EnginePlayer> player,
                            QString path, std::function<void()> onOpened,
                            std::function<void(QString)> onFailed) {
    try {
        co_await player->open(path);
    } catch (const std::exception& error) {
        // The callbacks reach into the widget, so they are skipped once it is gone.
        if (self)
            onFailed(QString::fromUtf8(error.what()));
        co_return;
    }
    // Outside the try block, so an exception from onOpened is not reported as a failure to open.
    if (self)
        onOpened();
}

} // namespace

MediaVideoPlayer::MediaVideoPlayer(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("mediaVideoPlayer"));
    // Qt no longer clears the background, so paintEvent() must cover the whole widget, which its
    // black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MediaVideoPlayer::~MediaVideoPlayer() = default;

void MediaVideoPlayer::showEvent(QShowEvent*) {
    // Show events come again after each hide; started_ stays set even when the set-up failed, so
    // it runs once.
    if (!started_) {
        started_ = true;
        setUp();
    }
}

void MediaVideoPlayer::setUp() {
    try {
        player_ = std::make_shared<EnginePlayer>();
        // The player owns the output, so output_ is good only while the player lives.
        output_ = player_->createVideoOutput();
        sizeOutput();
        connect(output_, &EngineVideoOutput::frameChanged, this, qOverload<>(&QWidget::update));
        // The player keeps volume and loop until its engine is made and sends them before the
        // file, so a muted card does not start with sound.
        player_->setVolume(options_.muted ? 0 : 100);
        player_->setLoop(options_.loop);
    } catch (const std::exception& error) {
        fail(QString::fromUtf8(error.what()));
        return;
    }
    QPointer<MediaVideoPlayer> self(this);
    spawn(openAndReport(
        self, player_, options_.path, [self] { self->ready(); },
        [self](QString error) { self->fail(error); }));
}

void MediaVideoPlayer::ready() {
    if (options_.onReady)
        options_.onReady(player_.get());
    update();
}

void MediaVideoPlayer::fail(const QString& error) {
    debugPrint(QStringLiteral("MediaVideoPlayer init failed: ") + error + QLatin1Char('\n') +
               options_.path);
    failed_ = true;
    update();
}

void MediaVideoPlayer::setMuted(bool muted) {
    if (muted == options_.muted)
        return;
    // Stored even without a player, as setUp() reads the options at the first show.
    options_.muted = muted;
    if (player_)
        player_->setVolume(muted ? 0 : 100);
}

void MediaVideoPlayer::setLoop(bool loop) {
    if (loop == options_.loop)
        return;
    options_.loop = loop;
    if (player_)
        player_->setLoop(loop);
}

void MediaVideoPlayer::setPath(const QString& path) {
    if (path == options_.path)
        return;
    options_.path = path;
    // Before the first show the path is only stored, and setUp() opens it.
    if (!player_)
        return;
    QPointer<MediaVideoPlayer> self(this);
    // The same player and output are used again, so volume, loop and size carry over; onReady is
    // not called a second time.
    spawn(openAndReport(
        self, player_, path, [self] { self->update(); },
        [self](QString error) { self->fail(error); }));
}

void MediaVideoPlayer::sizeOutput() {
    // Sized in device pixels: 320x180 at a ratio of 1.5 asks for 480x270.
    if (output_)
        output_->setTargetSize(size() * devicePixelRatioF());
}

void MediaVideoPlayer::resizeEvent(QResizeEvent*) {
    sizeOutput();
}

void MediaVideoPlayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // While the file is still opening the widget stays plain black; the text appears only after a
    // failure or without an output.
    if (failed_ || !output_ || output_->frame().isNull()) {
        if (failed_ || !output_) {
            ui::TextStyle style = ui::AppTypography::caption({.color = QColor(0xBDBDBD)});
            p.setFont(style.font());
            p.setPen(QColor(0xBDBDBD));
            p.drawText(rect(), Qt::AlignCenter, kUnavailable);
        }
        return;
    }
    // The engine letterboxes into the size asked for; a frame from before a
    // resize is fitted the same way, quickly rather than finely.
    const QImage& frame = output_->frame();
    // A 640x360 frame in a 400x400 widget becomes 400x225 and, once centred, starts at y = 87.5;
    // toAlignedRect() rounds outward, so the bands cover the half rows too.
    QSizeF fitted = QSizeF(frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(QRectF(rect()).center());
    // In bands: a card's picture, taller than about a hundred rows, waited
    // on the event loop for Qt's pool threads.
    paint::paintInBands(p, target.toAlignedRect(), [&] { p.drawImage(target, frame); });
}

} // namespace qv::media

#include "moc_media_video_player.cpp"
