/*
 * Plays a video in a rounded frame above a transport bar, in one card class that two small ones
 * set up for preview and for live. The player reports its engine once ready, and the card then
 * connects it to the bar. Mute and loop go through the card, which keeps player and bar alike.
 * Optional transport callbacks carry playback actions outward: the preview passes none, the live
 * mirror passes them on to casting.
 */
#include "features/console_panels/video_cards.h"

#include "base/async/spawn.h"
#include "features/casting/casting_notifier.h"
#include "platform/state/container.h"

#include "features/live_output/display_screen_painter.h"
#include "features/media/playback/media_video_player.h"
#include "features/media/playback/video_transport_bar.h"
#include "features/media/video_intent.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace qv::console_panels {

VideoCard::VideoCard(QString path, QString key, bool muted, bool loop, QWidget* parent,
                     Transport transport)
    : QWidget(parent), path_(std::move(path)), muted_(muted), loop_(loop),
      transport_(std::move(transport)) {
    screenArea_ = new QWidget;
    // The ready callback checks a guarded pointer in case the card is already gone. It also uses
    // bar_, so it must not run before the bar below is built.
    QPointer<VideoCard> self(this);
    player_ = new media::MediaVideoPlayer({.path = path_,
                                           .muted = muted_,
                                           .loop = loop_,
                                           .onReady =
                                               [self](media::EnginePlayer* engine) {
                                                   if (!self)
                                                       return;
                                                   self->engine_ = engine;
                                                   self->bar_->setPlayer(engine);
                                                   self->watchForPicture(engine);
                                               }},
                                          screenArea_);
    player_->setObjectName(key);
    // Muting stays within this card, while a loop change made on the bar is also reported to the
    // transport. Calling setLoop() directly reports nothing.
    bar_ = new media::VideoTransportBar({.player = nullptr,
                                         .muted = muted_,
                                         .onMutedChanged = [this](bool m) { setMuted(m); },
                                         .loop = loop_,
                                         .onLoopChanged =
                                             [this](bool l) {
                                                 setLoop(l);
                                                 if (transport_.onLoopChanged)
                                                     transport_.onLoopChanged(l);
                                             },
                                         .onPlayingChanged = transport_.onPlayingChanged,
                                         .onSeek = transport_.onSeek});
    auto* barHolder = new QWidget;
    auto* barRow = new QVBoxLayout(barHolder);
    barRow->setContentsMargins(10, 0, 10, 4);
    barRow->addWidget(bar_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(screenArea_, 1);
    column->addWidget(barHolder, 0);
    // The player is in no layout, so the card watches the screen area for resizes and places it by
    // hand.
    screenArea_->installEventFilter(this);
}

// The current state is asked first, since a signal sent before the connection would be missed.
// Without an engine or a callback there is nothing to watch.
void VideoCard::watchForPicture(media::EnginePlayer* engine) {
    if (!transport_.onNoPicture || !engine)
        return;
    if (engine->hasNoPicture()) {
        transport_.onNoPicture();
        return;
    }
    connect(engine, &media::EnginePlayer::noPicture, this, [this] { transport_.onNoPicture(); });
}

void VideoCard::setMuted(bool muted) {
    muted_ = muted;
    player_->setMuted(muted);
    bar_->setMuted(muted);
}

void VideoCard::setLoop(bool loop) {
    loop_ = loop;
    player_->setLoop(loop);
    bar_->setLoop(loop);
}

bool VideoCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == screenArea_ && event->type() == QEvent::Resize)
        placePlayer();
    return QWidget::eventFilter(watched, event);
}

void VideoCard::placePlayer() {
    const QRectF frame = live_output::screenFrame(QRectF(screenArea_->rect()), true);
    player_->setGeometry(frame.toAlignedRect());
    // A mask uses the player's own coordinates, so the path starts at 0,0 even when the frame is
    // offset within the screen area.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), frame.size()), live_output::kFrameRadius,
                           live_output::kFrameRadius);
    player_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

// Starts muted and without looping; the path also serves as the player's object name.
PreviewVideoCard::PreviewVideoCard(const QString& path, QWidget* parent)
    : VideoCard(path, path, true, false, parent) {
    setObjectName(QStringLiteral("previewVideoCard"));
}

namespace {

// The notifier is looked up at each call instead of being held. The container is captured by
// reference and must outlive the callbacks, while the path is copied.
VideoCard::Transport castTransport(state::Container& container, const QString& path) {
    auto casting = [&container]() -> casting::CastingNotifier& {
        return container.notifier(casting::castingProvider);
    };
    return {.onLoopChanged = [casting](bool loop) { spawn(casting().videoSetLoop(loop)); },
            .onPlayingChanged =
                [casting](bool playing) {
                    spawn(playing ? casting().videoPlay() : casting().videoPause());
                },
            .onSeek = [casting](qint64 positionMs,
                                bool exact) { spawn(casting().videoSeek(positionMs, exact)); },
            // Followers learn that no picture plays, even with no output on.
            .onNoPicture = [&container,
                            path] { container.notifier(media::soundAloneFileProvider).set(path); }};
}

} // namespace

// Starts muted and looping. The prefix gives the live player an object name different from the
// preview's for the same path.
LiveVideoMirror::LiveVideoMirror(state::Container& container, const QString& path, QWidget* parent)
    : VideoCard(path, QStringLiteral("live-") + path, true, true, parent,
                castTransport(container, path)) {
    setObjectName(QStringLiteral("liveVideoMirror"));
}

} // namespace qv::console_panels

#include "moc_video_cards.cpp"
