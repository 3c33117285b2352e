/*
 * Two drag handles that differ in direction and painting. Both pass the owner's callbacks on to
 * DragGrip and ask it for the state, colours and bar shape they draw.
 */
#include "core/ui/column_split_grip.h"

#include <QPainter>

namespace qv::ui {

// The callbacks are moved out of options, but lineStyle is a separate bool and can still be read
// afterwards.
ColumnSplitGrip::ColumnSplitGrip(Options options, QWidget* parent)
    : DragGrip(Qt::Horizontal, std::move(options.onResize), std::move(options.onCommit), parent),
      lineStyle_(options.lineStyle) {}

void ColumnSplitGrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (lineStyle_)
        p.fillRect(QRect(width() / 2, 0, 1, height()), idleColor());
    // In line style an idle grip is just the line; once active, the bar is drawn over it.
    if (lineStyle_ && !active())
        return;
    p.setBrush(active() ? activeColor() : idleColor());
    p.drawRoundedRect(barRect(), 2, 2);
}

HorizontalResizeGrip::HorizontalResizeGrip(Options options, QWidget* parent)
    : DragGrip(Qt::Vertical, std::move(options.onResize), std::move(options.onCommit), parent) {}

void HorizontalResizeGrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(active() ? activeColor() : idleColor());
    p.drawRoundedRect(barRect(), 2, 2);
}

} // namespace qv::ui

#include "moc_column_split_grip.cpp"
