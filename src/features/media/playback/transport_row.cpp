/*
 * Draws the transport controls and turns mouse input on the slider into values in milliseconds.
 * The row holds no playback state of its own to act on: its owner pushes times and flags in
 * through the setters and gets taps and drags back through Actions. In the slider, mouse events
 * pass through valueAt to dragTo and endDrag, which call the owner's callbacks.
 */
#include "features/media/playback/transport_row.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/icon_tap_button.h"
#include "core/ui/scaled_text.h"
#include "features/media/playback/play_time.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace qv::media {

namespace {
// The knob has a radius of 5, so this margin keeps it whole at both ends. valueAt and paintEvent
// must share it, or the knob would not sit under the pointer.
constexpr double kInset = 6;
}

SeekSlider::SeekSlider(QColor track, QWidget* parent) : QWidget(parent), track_(std::move(track)) {
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(40);
    setFixedHeight(20);
}

// Leaves the value as it is, so set the range first and the value after it.
void SeekSlider::setRange(qint64 maximum) {
    maximum_ = std::max<qint64>(maximum, 0);
    update();
}

void SeekSlider::setValue(qint64 value) {
    value_ = std::clamp<qint64>(value, 0, std::max<qint64>(maximum_, 0));
    update();
}

void SeekSlider::setDraggable(bool draggable) {
    draggable_ = draggable;
    // The parameter hides the method of the same name, hence this->. The method also asks for a
    // maximum above zero, so the cursor fits only if the range was set before.
    setCursor(this->draggable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Maps a pointer position to a value: at width 112 the span is 100, so x = 56 gives t = 0.5, and a
// maximum of 60000 gives 30000. The floor of 1.0 avoids dividing by zero or a negative span in a
// very narrow widget.
qint64 SeekSlider::valueAt(double x) const {
    const double span = std::max(1.0, width() - 2 * kInset);
    const double t = std::clamp((x - kInset) / span, 0.0, 1.0);
    return qint64(std::llround(t * double(maximum_)));
}

// Starts a drag or continues one. If the slider stops being draggable in mid-drag, further steps
// are ignored, but endDrag still reports the value held by then.
void SeekSlider::dragTo(qint64 value) {
    if (!draggable())
        return;
    dragging_ = true;
    value_ = std::clamp<qint64>(value, 0, maximum_);
    update();
    if (onDragStep)
        onDragStep(value_);
}

void SeekSlider::endDrag() {
    // A release with no drag before it, such as that of the right button alone, reports nothing.
    if (!dragging_)
        return;
    dragging_ = false;
    if (onDragEnd)
        onDragEnd(value_);
}

void SeekSlider::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton)
        dragTo(valueAt(event->position().x()));
}

void SeekSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        dragTo(valueAt(event->position().x()));
}

void SeekSlider::mouseReleaseEvent(QMouseEvent*) {
    endDrag();
}

void SeekSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double y = height() / 2.0;
    const double left = kInset, right = width() - kInset;
    // With a maximum of 60000 and a value of 15000, t is 0.25, so at width 112 the knob sits at x
    // = 31. Without a range t stays 0, which avoids a division by zero.
    const double t = maximum_ > 0 ? double(value_) / double(maximum_) : 0;
    const double x = left + (right - left) * t;
    p.setPen(Qt::NoPen);
    p.setBrush(ui::colorAt(track_, 30));
    p.drawRoundedRect(QRectF(left, y - 1.5, right - left, 3), 1.5, 1.5);
    p.setBrush(track_);
    p.drawRoundedRect(QRectF(left, y - 1.5, x - left, 3), 1.5, 1.5);
    if (maximum_ > 0)
        p.drawEllipse(QPointF(x, y), 5, 5);
}

TransportRow::TransportRow(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("transportRow"));
    const ui::Ink fg(Qt::white, Qt::black);
    auto button = [&](const QString& icon, const QString& tip, std::function<void()> onTap) {
        return new ui::IconTapButton({.iconAsset = icon,
                                      .tooltip = tip,
                                      .onTap = std::move(onTap),
                                      .color = fg,
                                      .iconSize = 16},
                                     this);
    };
    // Created without an action; setPlaying supplies onPlayPause when the button is enabled.
    play_ = button(kPlayIcon, QStringLiteral("Play"), {});
    const ui::TextStyle small = ui::AppTypography::caption(
        {.color = ui::Ink::rgba(ui::AppColors::slate300, ui::AppColors::slate600)});
    position_ = new ui::StyledLabel(formatPlayTime(0), small, this);
    duration_ = new ui::StyledLabel(formatPlayTime(0), small, this);
    slider_ = new SeekSlider(QColor::fromRgba(ui::AppColors::sky500), this);
    slider_->onDragStep = actions_.onDragStep;
    slider_->onDragEnd = actions_.onDragEnd;
    mute_ = button(kVolumeIcon, QStringLiteral("Mute"), actions_.onMute);
    repeat_ = button(kRepeatIcon, QStringLiteral("Repeat: off"), actions_.onRepeat);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    row->addWidget(play_);
    row->addWidget(position_);
    // The slider alone has a stretch factor, so it takes the width the other items leave.
    row->addWidget(slider_, 1);
    row->addWidget(duration_);
    row->addWidget(mute_);
    row->addWidget(repeat_);
}

void TransportRow::setPlaying(bool playing, bool enabled) {
    play_->setIconAsset(playing ? kPauseIcon : kPlayIcon);
    play_->setTooltip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    play_->setOnTap(enabled ? actions_.onPlayPause : std::function<void()>());
}

void TransportRow::setTimes(qint64 shownMs, qint64 durationMs, bool draggable) {
    position_->setText(formatPlayTime(shownMs));
    duration_->setText(formatPlayTime(durationMs));
    // The order matters: setValue clamps to the current range, so after a change from 10000 to
    // 60000 a value of 45000 set first would be cut to 10000. setDraggable comes last because its
    // cursor depends on the new range.
    slider_->setRange(durationMs > 0 ? durationMs : 0);
    slider_->setValue(durationMs > 0 ? shownMs : 0);
    slider_->setDraggable(draggable && durationMs > 0);
}

void TransportRow::setMuted(bool muted) {
    mute_->setIconAsset(muted ? kMutedIcon : kVolumeIcon);
    mute_->setTooltip(muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
}

void TransportRow::setLoop(bool loop) {
    loop_ = loop;
    repeat_->setColor(loop ? ui::Ink(QColor::fromRgba(ui::AppColors::sky500))
                           : ui::Ink(Qt::white, Qt::black));
    repeat_->setTooltip(loop ? QStringLiteral("Repeat: on") : QStringLiteral("Repeat: off"));
}

QString TransportRow::positionText() const {
    return position_->text();
}

QString TransportRow::durationText() const {
    return duration_->text();
}

} // namespace qv::media

#include "moc_transport_row.cpp"
