/*
 * Draws a small framed glyph whose lines sit at the top, middle or bottom of the box, or fill it.
 * The line geometry is worked out apart from any painter, paintGlyph() adds frame and pen on
 * whatever painter it is given, and the widget merely calls it with its own size and colour.
 */
#include "core/ui/vertical_align_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace qv::ui {

QString toString(VerticalAlignSlot slot) {
    switch (slot) {
    case VerticalAlignSlot::top:
        return QStringLiteral("VerticalAlignSlot.top");
    case VerticalAlignSlot::middle:
        return QStringLiteral("VerticalAlignSlot.middle");
    case VerticalAlignSlot::bottom:
        return QStringLiteral("VerticalAlignSlot.bottom");
    case VerticalAlignSlot::fill:
        return QStringLiteral("VerticalAlignSlot.fill");
    }
    return {};
}

std::vector<QLineF> verticalAlignLines(VerticalAlignSlot slot, double w, double h) {
    const double inner = w - 5.2;
    const double shortLen = 0.85 * inner;
    const double cx = w / 2.0;
    auto line = [&](double y, double len) { return QLineF(cx - len / 2.0, y, cx + len / 2.0, y); };
    switch (slot) {
    case VerticalAlignSlot::top:
        return {line(3.6, shortLen), line(5.8, shortLen)};
    case VerticalAlignSlot::middle:
        return {line(h / 2 - 1.1, shortLen), line(h / 2 + 1.1, shortLen)};
    case VerticalAlignSlot::bottom:
        return {line(h - 5.8, shortLen), line(h - 3.6, shortLen)};
    case VerticalAlignSlot::fill: {
        std::vector<QLineF> lines;
        // Four lines spread evenly from 3 to h - 3: for h = 20 at about 3, 7.67, 12.33 and 17.
        for (int k = 0; k < 4; ++k)
            lines.push_back(line(3.0 + k * (h - 6.0) / 3.0, inner));
        return lines;
    }
    }
    return {};
}

VerticalAlignIcon::VerticalAlignIcon(VerticalAlignSlot slot, Ink color, int size, QWidget* parent)
    : QWidget(parent), slot_(slot), color_(std::move(color)), size_(size) {
    setFixedSize(size, size);
}

void VerticalAlignIcon::setColor(const Ink& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void VerticalAlignIcon::paintGlyph(QPainter& p, QSizeF box, VerticalAlignSlot slot,
                                   const QColor& color) {
    const double w = box.width(), h = box.height();
    // The painter belongs to the caller, so its pen, brush and hints are put back at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The inset of 0.6 is half the pen width, which keeps the whole stroke inside the box.
    p.drawRoundedRect(QRectF(QPointF(0.6, 0.6), QPointF(w - 0.6, h - 0.6)), 2, 2);
    for (const QLineF& l : verticalAlignLines(slot, w, h))
        p.drawLine(l);
    p.restore();
}

void VerticalAlignIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The ink is resolved at each paint, so a repaint is enough to follow a change of look.
    paintGlyph(p, size(), slot_, color_.now());
}

} // namespace qv::ui

#include "moc_vertical_align_icon.cpp"
