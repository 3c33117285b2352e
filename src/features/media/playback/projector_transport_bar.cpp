/*
 * Shows the transport row for a video that plays elsewhere. Reports come in through setReport,
 * setLoop and setMuted, are kept in options_, and end in redraw, which pushes the whole state into
 * the row. User actions go out through the host's callbacks and leave the stored state alone, so a
 * button changes its look once the host reports back.
 */
#include "features/media/playback/projector_transport_bar.h"

#include "features/media/playback/transport_row.h"

#include <QVBoxLayout>
#include <algorithm>

namespace qv::media {

ProjectorTransportBar::ProjectorTransportBar(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("projectorTransportBar"));
    row_ = new TransportRow({.onPlayPause =
                                 [this] {
                                     if (options_.onPlayPause)
                                         options_.onPlayPause();
                                 },
                             .onDragStep =
                                 [this](qint64 v) {
                                     dragging_ = true;
                                     dragValue_ = v;
                                     redraw();
                                 },
                             .onDragEnd =
                                 [this](qint64 v) {
                                     // onSeek runs while dragging_ is still set, so a report the
                                     // host sends from inside it is stored but shows its position
                                     // only with the redraw below.
                                     if (options_.onSeek)
                                         options_.onSeek(v, true);
                                     dragging_ = false;
                                     redraw();
                                 },
                             .onMute =
                                 [this] {
                                     if (options_.onToggleMute)
                                         options_.onToggleMute();
                                 },
                             .onRepeat =
                                 [this] {
                                     if (options_.onToggleLoop)
                                         options_.onToggleLoop();
                                 }},
                            this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(row_);
    redraw();
}

// Stores the report even in mid-drag; only the shown position is held back then.
void ProjectorTransportBar::setReport(qint64 positionMs, qint64 durationMs, bool playing) {
    options_.positionMs = positionMs;
    options_.durationMs = durationMs;
    options_.playing = playing;
    redraw();
}

void ProjectorTransportBar::setLoop(bool loop) {
    options_.loop = loop;
    redraw();
}

void ProjectorTransportBar::setMuted(bool muted) {
    options_.muted = muted;
    redraw();
}

void ProjectorTransportBar::redraw() {
    // A negative duration counts as zero, which also keeps the clamp's upper bound from falling
    // below its lower one. With a duration of 60000, a reported 61000 shows as 60000.
    const qint64 d = options_.durationMs > 0 ? options_.durationMs : 0;
    const qint64 shown = dragging_ ? dragValue_ : std::clamp<qint64>(options_.positionMs, 0, d);
    row_->setPlaying(options_.playing, true);
    row_->setTimes(shown, d, true);
    row_->setMuted(options_.muted);
    row_->setLoop(options_.loop);
}

} // namespace qv::media

#include "moc_projector_transport_bar.cpp"
