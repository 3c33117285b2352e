/*
 * Paints a small icon with a label beside it in one colour. Size and painting both take the font
 * from the same helper, so the measured width fits the drawn text.
 */
#include "features/auth/feature_pill.h"

#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/text_scale.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace qv::auth {

FeaturePill::FeaturePill(QString iconAsset, QString label, ui::Ink color, QWidget* parent)
    : QWidget(parent), iconAsset_(std::move(iconAsset)), label_(std::move(label)),
      color_(std::move(color)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A colour change needs only a repaint, as the size does not depend on it.
void FeaturePill::setColor(const ui::Ink& color) {
    color_ = color;
    update();
}

QFont FeaturePill::labelFont() const {
    // Worked out on each call rather than stored, so it follows the text scale in force for this
    // widget.
    return ui::AppTypography::label({.fontSize = 12, .fontWeight = 500})
        .font(ui::effectiveTextScale(this));
}

QSize FeaturePill::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    const int text = int(std::ceil(metrics.horizontalAdvance(label_)));
    // A label 70 px wide gives 14 + 6 + 70 = 90.
    return {kIconSize + kGap + text, std::max(kIconSize, metrics.height())};
}

void FeaturePill::changeEvent(QEvent* event) {
    // Either change can alter the measured label, so the layout is told to ask for sizeHint()
    // again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ParentChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void FeaturePill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal iconTop = (height() - kIconSize) / 2.0;
    ui::paintIcon(p, QRectF(0, iconTop, kIconSize, kIconSize), iconAsset_, color_.now());
    p.setFont(labelFont());
    p.setPen(color_.now());
    const QRect textRect(kIconSize + kGap, 0, width() - kIconSize - kGap, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
}

} // namespace qv::auth

#include "moc_feature_pill.cpp"
