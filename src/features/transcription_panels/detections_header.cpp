/*
 * Provides three input and status widgets that keep little state and report through callbacks. The
 * slider holds its position in whole tenths: user input passes through pick(), which reports real
 * changes only, while setValue() moves the thumb silently, so the owner can push state back
 * without a loop. The counter rewrites its text from a stored count and time, on each update and
 * on each tick of its timer. The two-sided switch fixes its selection at construction, so a change
 * of mode needs a new one.
 */
#include "features/transcription_panels/detections_header.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_typography.h"
#include "core/ui/ink.h"
#include "core/ui/panel_card.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/scaled_text.h"
#include "features/transcription_panels/detection_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace qv::transcription_panels {

// Rounds first and clamps after: 0.44 gives 4, and 0.9 gives 9, cut to 7. NaN and the infinities
// take the lowest step, since lround has no defined result for them.
int thresholdTenths(double threshold) {
    if (!std::isfinite(threshold))
        return kThresholdMinTenths;
    return std::clamp(int(std::lround(threshold * 10)), kThresholdMinTenths, kThresholdMaxTenths);
}

ConfidenceSlider::ConfidenceSlider(double value, std::function<void(double)> onChanged,
                                   QWidget* parent)
    : QWidget(parent), tenths_(thresholdTenths(value)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("confidenceSlider"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ConfidenceSlider::setValue(double value) {
    tenths_ = thresholdTenths(value);
    update();
}

// Inset by the thumb's radius at both ends, so that the thumb stays inside the widget at the
// extremes: a width of 160 gives a track from 8 to 152. The floor of 1 keeps the division in
// valueAt() from meeting zero in a very narrow widget.
QRectF ConfidenceSlider::trackRect() const {
    return {kThumbRadius, (height() - kTrackHeight) / 2, std::max(1.0, width() - 2 * kThumbRadius),
            kTrackHeight};
}

// At a width of 160, x = 80 lies halfway along the track. Half of the five steps is 2.5, which
// rounds to 3, so the result is 0.5. Positions beyond either end give 0.2 or 0.7.
double ConfidenceSlider::valueAt(double x) const {
    const QRectF track = trackRect();
    const double t = std::clamp((x - track.left()) / track.width(), 0.0, 1.0);
    const int steps = kThresholdMaxTenths - kThresholdMinTenths;
    return double(kThresholdMinTenths + int(std::lround(t * steps))) / 10.0;
}

// The path shared by mouse and keys. Staying on the same step returns early, so a drag calls back
// once per step crossed and not once per mouse move.
void ConfidenceSlider::pick(int tenths) {
    tenths = std::clamp(tenths, kThresholdMinTenths, kThresholdMaxTenths);
    if (tenths == tenths_)
        return;
    // Stored before the callback runs, so value() is already the new one if the callback reads it
    // or calls setValue().
    tenths_ = tenths;
    update();
    if (onChanged_)
        onChanged_(value());
}

void ConfidenceSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    QLinearGradient gradient(track.topLeft(), track.topRight());
    gradient.setColorAt(0.0, QColor::fromRgba(0xFFF87171));
    gradient.setColorAt(0.3, QColor::fromRgba(0xFFFCD34D));
    gradient.setColorAt(0.6, QColor::fromRgba(0xFF10B981));
    gradient.setColorAt(1.0, QColor::fromRgba(0xFF059669));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    const int steps = kThresholdMaxTenths - kThresholdMinTenths;
    // The thumb sits at its step's share of the track: at 0.4 on a 144 px track that is 8 + 144 *
    // 2 / 5 = 65.6.
    const double x = track.left() + track.width() * (tenths_ - kThresholdMinTenths) / steps;
    const QPointF centre(x, height() / 2.0);
    if (dragging_ || hasFocus() || underMouse()) {
        p.setBrush(ui::colorAt(ui::AppColors::white, 18));
        p.drawEllipse(centre, kThumbRadius + 4, kThumbRadius + 4);
    }
    p.setPen(QPen(ui::colorAt(ui::AppColors::black, 20), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(centre, kThumbRadius, kThumbRadius);
}

void ConfidenceSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    // valueAt() returns a double in tenths; rounding brings it back to the exact integer that
    // pick() compares.
    pick(int(std::lround(valueAt(event->position().x()) * 10)));
    update();
}

// Qt keeps sending moves here while the button is held, even outside the widget, and valueAt()
// clamps those.
void ConfidenceSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        pick(int(std::lround(valueAt(event->position().x()) * 10)));
}

void ConfidenceSlider::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    update();
}

// One key press is one step, and pick() stops at the ends. Other keys go to the base class, so
// that a parent can still handle them.
void ConfidenceSlider::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down)
        pick(tenths_ - 1);
    else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up)
        pick(tenths_ + 1);
    else
        QWidget::keyPressEvent(event);
}

CallCounter::CallCounter(ui::Ink color, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("callCounter"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    label_ = new ui::StyledLabel(QString(), ui::AppTypography::caption({.color = color}), this);
    row->addWidget(label_);
    ui::QuorvantisTooltip::attach(this, QStringLiteral("Detection activity this session"));
    redraw();
}

CallCounter::~CallCounter() = default;

void CallCounter::setValues(int count, std::optional<QDateTime> lastCall, bool isListening) {
    count_ = count;
    lastCall_ = std::move(lastCall);
    // An existing ticker is kept as it is, so frequent updates do not keep pushing the next tick
    // away. Without listening or without a first call there is no age to advance, and the timer is
    // dropped.
    if (isListening && lastCall_) {
        if (!ticker_) {
            ticker_ = std::make_unique<Timer>();
            connect(ticker_.get(), &Timer::timeout, this, [this] { redraw(); });
            ticker_->start(kTickMs);
        }
    } else {
        ticker_.reset();
    }
    redraw();
}

QString CallCounter::text() const {
    return label_->text();
}

bool CallCounter::ticking() const {
    return ticker_ && ticker_->isActive();
}

void CallCounter::redraw() {
    label_->setText(formatCallCounter(count_, lastCall_, qv::now()));
}

PillSegment::PillSegment(QString label, bool selected, QString tooltip, std::function<void()> onTap,
                         QWidget* parent)
    : QWidget(parent), label_(std::move(label)), selected_(selected), onTap_(std::move(onTap)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    ui::QuorvantisTooltip::attach(this, tooltip);
}

// Measures with the same weight that paintEvent() draws with, as bold text is wider; the extra 20
// px leave 10 on each side of the centred label.
QSize PillSegment::sizeHint() const {
    const QFont f = ui::AppTypography::caption({.fontWeight = selected_ ? 700 : 500}).font();
    return {QFontMetrics(f).horizontalAdvance(label_) + 20, 22};
}

void PillSegment::tap() {
    if (onTap_)
        onTap_();
}

void PillSegment::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
        p.setPen(Qt::NoPen);
        p.setBrush(ui::accentFill().now());
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    p.setFont(ui::AppTypography::caption({.fontWeight = selected_ ? 700 : 500}).font());
    // The pill lies on the panel's tinted header band.
    p.setPen(selected_ ? ui::onAccentFill().now()
                       : ui::readableOn(ui::mutedText(), ui::PanelCard::titleBarInk()).now());
    p.drawText(rect(), Qt::AlignCenter, label_);
}

void PillSegment::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        tap();
}

SermonSongsPill::SermonSongsPill(bool songMode, std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sermonSongsPill"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    // Each side checks the mode it was built with. The callback can only toggle, so without the
    // check a tap on the side already chosen would switch away from it.
    sermon_ = new PillSegment(
        QStringLiteral("Sermon"), !songMode,
        QStringLiteral("Detect KJV scripture references as they're preached"),
        [songMode, onToggle] {
            if (songMode && onToggle)
                onToggle();
        },
        this);
    songs_ = new PillSegment(
        QStringLiteral("Songs"), songMode,
        QStringLiteral("Identify worship songs from your imported library as they're sung"),
        [songMode, onToggle] {
            if (!songMode && onToggle)
                onToggle();
        },
        this);
    row->addWidget(sermon_);
    row->addWidget(songs_);
}

void SermonSongsPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ui::lookColor(ui::AppColors::slate600, ui::AppColors::slate300), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1 px outline on whole pixels, which keeps it sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

} // namespace qv::transcription_panels

#include "moc_detections_header.cpp"
