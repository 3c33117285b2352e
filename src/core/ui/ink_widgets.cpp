/*
 * Fills a widget with an Ink resolved at each paint, so a repaint is enough to show the current
 * look; divider() is that box fixed at one pixel high.
 */
#include "core/ui/ink_widgets.h"

#include <QPainter>

namespace qv::ui {

InkBox::InkBox(Ink fill, QWidget* parent) : QWidget(parent), fill_(std::move(fill)) {}

void InkBox::setFill(Ink fill) {
    fill_ = std::move(fill);
    update();
}

void InkBox::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), fill_.now());
}

QWidget* divider(const Ink& color, QWidget* parent) {
    auto* line = new InkBox(color, parent);
    line->setFixedHeight(1);
    return line;
}

} // namespace qv::ui

#include "moc_ink_widgets.cpp"
