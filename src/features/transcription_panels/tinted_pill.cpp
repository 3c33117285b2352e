#include "features/transcription_panels/tinted_pill.h"

#include <QPainter>

namespace qv::transcription_panels {

TintedPill::TintedPill(const QString& text, ui::TextStyle style, QColor fill, double radius,
                       QWidget* parent)
    : ui::StyledLabel(text, std::move(style), parent), fill_(fill), radius_(radius) {}

void TintedPill::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        const QRectF box(rect());
        const double r = radius_ < 0 ? box.height() / 2 : radius_;
        p.drawRoundedRect(box, r, r);
    }
    ui::StyledLabel::paintEvent(event);
}

} // namespace qv::transcription_panels

#include "moc_tinted_pill.cpp"
