/*
 * Draws a pill-shaped widget and turns mouse events into one callback. Enter and leave set the
 * hover flag that the painting reads, while a press arms the pill and the release decides whether
 * it fires. Mouse and programmatic taps both pass through tap(), which does nothing while the pill
 * is disabled or has no callback.
 */
#include "features/transcription/widgets/session_pill.h"

#include "core/ui/app_colors.h"
#include "core/ui/ink.h"

#include <QMouseEvent>
#include <QPainter>

namespace qv::transcription {

SessionPill::SessionPill(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void SessionPill::tap() {
    if (isEnabled() && onTap_)
        onTap_();
}

void SessionPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.6);
    // The half-pixel inset centres the 1-pixel outline on whole pixels, so it stays sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    const bool dark = ui::lookIsDark();
    const QColor base = dark ? QColor(Qt::white) : QColor::fromRgba(ui::AppColors::slate900);
    p.setPen(QPen(ui::colorAt(base, dark ? 22 : 18), 1));
    p.setBrush(ui::colorAt(base, hovered_ ? (dark ? 12 : 8) : (dark ? 6 : 4)));
    p.drawRoundedRect(box, radius, radius);
}

void SessionPill::mousePressEvent(QMouseEvent* event) {
    // A press of another button disarms the pill.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void SessionPill::mouseReleaseEvent(QMouseEvent* event) {
    // The flag is cleared before the callback runs, so each release uses up its press even when it
    // ends outside.
    const bool wasPressed = std::exchange(pressed_, false);
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        tap();
    event->accept();
}

void SessionPill::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void SessionPill::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

} // namespace qv::transcription

#include "moc_session_pill.cpp"
