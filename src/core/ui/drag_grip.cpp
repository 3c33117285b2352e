/*
 * Turns mouse movement on a thin strip into resize deltas and one closing commit. A left press
 * sets dragging_ and last_, moves report the distance from last_ and advance it, and the ways a
 * drag can end meet in endDrag(), where dragging_ tells whether there is still something to
 * commit. Painting is left to subclasses, which the update() calls serve.
 */
#include "core/ui/drag_grip.h"

#include "core/ui/app_colors.h"
#include "core/ui/ink.h"

#include <QMouseEvent>
#include <QPointer>

namespace qv::ui {

DragGrip::DragGrip(Qt::Orientation movement, std::function<void(double)> onResize,
                   std::function<void()> onCommit, QWidget* parent)
    : QWidget(parent), movement_(movement), onResize_(std::move(onResize)),
      onCommit_(std::move(onCommit)) {
    if (movement == Qt::Horizontal) {
        setFixedWidth(kThickness);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setCursor(Qt::SplitHCursor);
    } else {
        setFixedHeight(kThickness);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::SplitVCursor);
    }
    setAttribute(Qt::WA_Hover);
}

QColor DragGrip::idleColor() {
    return lookColor(AppColors::slate700, AppColors::slate200);
}

QColor DragGrip::activeColor() {
    return QColor::fromRgba(AppColors::sky500);
}

// For horizontal movement in a grip 8 wide and 100 high, x is 4 - 1 = 3 and y is (100 - 42) / 2 =
// 29, so the bar covers columns 3 to 5.
QRectF DragGrip::barRect() const {
    // Whole pixels: a 1 px line drawn at the middle is the bar's middle column.
    if (movement_ == Qt::Horizontal)
        return {static_cast<double>(width() / 2 - kBarThickness / 2),
                static_cast<double>((height() - kBarLength) / 2), kBarThickness, kBarLength};
    return {static_cast<double>((width() - kBarLength) / 2),
            static_cast<double>(height() / 2 - kBarThickness / 2), kBarLength, kBarThickness};
}

void DragGrip::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void DragGrip::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

// Global coordinates stay valid when a resize moves the grip itself; local ones would shift under
// a still pointer.
double DragGrip::along(const QMouseEvent* event) const {
    const QPointF p = event->globalPosition();
    return movement_ == Qt::Horizontal ? p.x() : p.y();
}

void DragGrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || dragging_)
        return;
    dragging_ = true;
    last_ = along(event);
    update();
}

void DragGrip::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    if (!(event->buttons() & Qt::LeftButton)) {
        endDrag();
        return;
    }
    const double at = along(event);
    const double delta = at - last_;
    // Stored before the callback, so each delta counts once: positions 100, 103, 101 report +3,
    // then -2.
    last_ = at;
    if (delta != 0 && onResize_)
        onResize_(delta);
}

void DragGrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void DragGrip::hideEvent(QHideEvent* event) {
    endDrag();
    QWidget::hideEvent(event);
}

bool DragGrip::event(QEvent* event) {
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate ||
        event->type() == QEvent::WindowBlocked)
        endDrag();
    return QWidget::event(event);
}

void DragGrip::endDrag() {
    if (!dragging_)
        return;
    // Cleared first: the commit may hide or delete this grip, and a second
    // end must not commit again.
    dragging_ = false;
    // Turns null if the commit deletes the grip, and update() is then skipped.
    QPointer<DragGrip> self(this);
    if (onCommit_)
        onCommit_();
    if (self)
        update();
}

} // namespace qv::ui

#include "moc_drag_grip.cpp"
