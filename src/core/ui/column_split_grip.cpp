#include "core/ui/column_split_grip.h"

#include "core/ui/app_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace qv::ui {

ColumnSplitGrip::ColumnSplitGrip(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_Hover);
}

void ColumnSplitGrip::setDark(bool isDark) {
    if (options_.isDark == isDark)
        return;
    options_.isDark = isDark;
    update();
}

QColor ColumnSplitGrip::idleColor(bool isDark) {
    return QColor::fromRgba(isDark ? AppColors::slate700 : AppColors::slate200);
}

QColor ColumnSplitGrip::activeColor() {
    return QColor::fromRgba(AppColors::sky500);
}

void ColumnSplitGrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Whole pixels: the 1 px line is the bar's middle column.
    const int cx = width() / 2;
    if (options_.lineStyle)
        p.fillRect(QRect(cx, 0, 1, height()), idleColor(options_.isDark));
    if (options_.lineStyle && !active())
        return;
    p.setBrush(active() ? activeColor() : idleColor(options_.isDark));
    const QRectF bar(cx - kBarWidth / 2, (height() - kBarHeight) / 2, kBarWidth, kBarHeight);
    p.drawRoundedRect(bar, 2, 2);
}

void ColumnSplitGrip::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
}

void ColumnSplitGrip::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

void ColumnSplitGrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || dragging_)
        return;
    dragging_ = true;
    lastX_ = event->globalPosition().x();
    update();
}

void ColumnSplitGrip::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    const double x = event->globalPosition().x();
    const double dx = x - lastX_;
    lastX_ = x;
    if (dx != 0 && options_.onResize)
        options_.onResize(dx);
}

void ColumnSplitGrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void ColumnSplitGrip::hideEvent(QHideEvent* event) {
    endDrag();
    QWidget::hideEvent(event);
}

bool ColumnSplitGrip::event(QEvent* event) {
    if (event->type() == QEvent::UngrabMouse)
        endDrag();
    return QWidget::event(event);
}

void ColumnSplitGrip::endDrag() {
    if (!dragging_)
        return;
    // Cleared first: the commit may hide or delete this grip, and a second
    // end must not commit again.
    dragging_ = false;
    QPointer<ColumnSplitGrip> self(this);
    if (options_.onCommit)
        options_.onCommit();
    if (self)
        update();
}

} // namespace qv::ui
