/*
 * Draws a rounded, filled box behind a styled label, asking the ink for its colour at each paint.
 */
#include "features/transcription_panels/tinted_pill.h"

#include <QPainter>

namespace qv::transcription_panels {

TintedPill::TintedPill(const QString& text, ui::TextStyle style, ui::Ink fill, double radius,
                       QWidget* parent)
    : ui::StyledLabel(text, std::move(style), parent), fill_(std::move(fill)), radius_(radius) {}

void TintedPill::setFill(ui::Ink fill) {
    fill_ = std::move(fill);
    update();
}

void TintedPill::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before the label paints its text on top; two painters
        // may not be active on one widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_.now());
        const QRectF box(rect());
        // A negative radius gives fully round ends: a box 20 high gets 10.
        const double r = radius_ < 0 ? box.height() / 2 : radius_;
        p.drawRoundedRect(box, r, r);
    }
    ui::StyledLabel::paintEvent(event);
}

} // namespace qv::transcription_panels

#include "moc_tinted_pill.cpp"
