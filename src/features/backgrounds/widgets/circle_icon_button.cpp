/*
 * Paints a translucent black disc over the whole widget with a white icon in its middle, and
 * leaves the click handling to QAbstractButton. Size and icon are fixed at construction.
 */
#include "features/backgrounds/widgets/circle_icon_button.h"

#include "core/ui/app_icon.h"
#include "core/ui/quorvantis_tooltip.h"

#include <QPainter>

namespace qv::backgrounds {

CircleIconButton::CircleIconButton(const QString& label, QString iconAsset, int diameter,
                                   int iconSize, QWidget* parent)
    : QAbstractButton(parent), iconAsset_(std::move(iconAsset)), diameter_(diameter),
      iconSize_(iconSize) {
    setAccessibleName(label);
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    ui::QuorvantisTooltip::attach(this, label);
}

void CircleIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The disc is denser while the pointer is over it, judged at each paint.
    p.setBrush(QColor(0, 0, 0, underMouse() ? 200 : 140));
    p.drawEllipse(QRectF(rect()));
    // Centres the icon: a diameter of 28 with an icon of 16 gives 6 px on each side. Dividing by
    // 2.0 keeps the half pixel of an odd difference.
    const double inset = (diameter_ - iconSize_) / 2.0;
    ui::paintIcon(p, QRectF(inset, inset, iconSize_, iconSize_), iconAsset_, QColor(Qt::white));
}

} // namespace qv::backgrounds

#include "moc_circle_icon_button.cpp"
