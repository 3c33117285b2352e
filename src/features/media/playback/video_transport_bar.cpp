/*
 * Ties a transport row to a local player. bind copies the player's position, duration and play
 * state and then follows its change signals; redraw pushes the stored state into the row. Play and
 * seek go straight to the player, while mute and repeat only ask the host, which answers through
 * setMuted or setLoop.
 */
#include "features/media/playback/video_transport_bar.h"

#include "features/media/playback/engine_player.h"
#include "features/media/playback/transport_row.h"

#include <QVBoxLayout>
#include <algorithm>

namespace qv::media {

VideoTransportBar::VideoTransportBar(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("videoTransportBar"));
    row_ = new TransportRow({.onPlayPause = [this] { playPause(); },
                             .onDragStep = [this](qint64 v) { dragStep(v); },
                             .onDragEnd = [this](qint64 v) { dragEnd(v); },
                             .onMute =
                                 [this] {
                                     if (options_.onMutedChanged)
                                         options_.onMutedChanged(!options_.muted);
                                 },
                             .onRepeat =
                                 [this] {
                                     if (options_.onLoopChanged)
                                         options_.onLoopChanged(!options_.loop);
                                 }},
                            this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(row_);
    player_ = options_.player;
    // bind ends in redraw, so the row must exist by now.
    bind();
}

void VideoTransportBar::setPlayer(EnginePlayer* player) {
    if (player == player_)
        return;
    player_ = player;
    bind();
}

void VideoTransportBar::setMuted(bool muted) {
    options_.muted = muted;
    redraw();
}

void VideoTransportBar::setLoop(bool loop) {
    options_.loop = loop;
    redraw();
}

void VideoTransportBar::bind() {
    // Without this the previous player would go on writing into the same fields.
    for (const auto& connection : subscriptions_)
        disconnect(connection);
    subscriptions_.clear();
    if (player_) {
        // The signals tell only of later changes, so the current values are read once here.
        position_ = player_->positionMs();
        duration_ = player_->durationMs();
        playing_ = player_->playing();
        subscriptions_ << connect(player_, &EnginePlayer::positionChanged, this, [this](qint64 ms) {
            // Positions that arrive during a drag are dropped, not stored; dragEnd sets position_
            // itself.
            if (dragging_)
                return;
            position_ = ms;
            redraw();
        });
        subscriptions_ << connect(player_, &EnginePlayer::durationChanged, this, [this](qint64 ms) {
            duration_ = ms;
            redraw();
        });
        subscriptions_ << connect(player_, &EnginePlayer::playingChanged, this, [this](bool on) {
            playing_ = on;
            redraw();
        });
    }
    redraw();
}

void VideoTransportBar::redraw() {
    const qint64 d = std::max<qint64>(duration_, 0);
    const qint64 shown = dragging_ ? dragValue_ : std::clamp<qint64>(position_, 0, d);
    // player_ is a QPointer and turns null when the player is destroyed, so the next redraw
    // disables play and dragging.
    row_->setPlaying(playing_, bool(player_));
    row_->setTimes(shown, d, bool(player_));
    row_->setMuted(options_.muted);
    row_->setLoop(options_.loop);
}

void VideoTransportBar::playPause() {
    if (!player_)
        return;
    // Taken before the call, in case playOrPause emits playingChanged at once and flips playing_.
    const bool next = !playing_;
    player_->playOrPause();
    if (options_.onPlayingChanged)
        options_.onPlayingChanged(next);
}

void VideoTransportBar::dragStep(qint64 value) {
    dragging_ = true;
    dragValue_ = value;
    redraw();
}

// dragging_ stays set through the seek, so a position reported from inside that call cannot
// replace the target. Without a player nothing is sent, and the bar returns to the stored
// position.
void VideoTransportBar::dragEnd(qint64 value) {
    if (player_) {
        player_->seek(value, true);
        if (options_.onSeek)
            options_.onSeek(value, true);
        // Until the engine reports, the bar shows where it was sent.
        position_ = value;
    }
    dragging_ = false;
    redraw();
}

} // namespace qv::media

#include "moc_video_transport_bar.cpp"
