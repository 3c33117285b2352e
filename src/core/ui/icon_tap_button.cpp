/*
 * Draws an icon as a button and runs a stored action when the left button is pressed and then
 * released over it. Whether options_.onTap is set decides everything about being enabled: the
 * cursor, the dimming and whether a press is taken. A press sets pressed_, which paintEvent()
 * shows as a highlight, and the release clears it before running the action.
 */
#include "core/ui/icon_tap_button.h"

#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/quorvantis_tooltip.h"

#include <QMouseEvent>
#include <QPainter>

namespace qv::ui {

IconTapButton::IconTapButton(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    tooltip_ = QuorvantisTooltip::attach(this, options_.tooltip);
    setAccessibleName(options_.tooltip);
    setCursor(isTappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize IconTapButton::sizeHint() const {
    // The padding counts on both sides: 16 + 2 * 4 gives a square of 24 with the default options.
    const int side = options_.iconSize + 2 * options_.padding;
    return {side, side};
}

void IconTapButton::setIconAsset(const QString& iconAsset) {
    options_.iconAsset = iconAsset;
    update();
}

void IconTapButton::setTooltip(const QString& tooltip) {
    options_.tooltip = tooltip;
    tooltip_->setMessage(tooltip);
    setAccessibleName(tooltip);
}

QString IconTapButton::tooltip() const {
    return options_.tooltip;
}

void IconTapButton::setColor(const Ink& color) {
    options_.color = color;
    update();
}

void IconTapButton::setOnTap(std::function<void()> onTap) {
    options_.onTap = std::move(onTap);
    setCursor(isTappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QColor IconTapButton::shownColor() const {
    QColor c = isTappable() ? options_.color.now() : AppColors::dimmed(options_.color.now());
    // The opacity scales the alpha the colour already has, so a translucent or dimmed ink stays
    // proportionally so.
    c.setAlphaF(c.alphaF() * options_.opacity);
    return c;
}

void IconTapButton::tap() {
    if (options_.onTap) {
        // The action may replace this button: keep a copy to run.
        const auto action = options_.onTap;
        action();
    }
}

void IconTapButton::mousePressEvent(QMouseEvent* event) {
    // A press that is not taken goes to the base class, which ignores it so that the parent can
    // have it.
    if (!isTappable() || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void IconTapButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_)
        return QWidget::mouseReleaseEvent(event);
    // The pressed state is cleared before tap(), because the action may delete this button;
    // nothing here may touch a member after that call.
    pressed_ = false;
    update();
    // Dragging off the button before letting go cancels the tap.
    if (rect().contains(event->position().toPoint()))
        tap();
}

void IconTapButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (pressed_) {
        p.setPen(Qt::NoPen);
        p.setBrush(colorAt(options_.color.now(), 14));
        p.drawRoundedRect(QRectF(rect()), options_.radius, options_.radius);
    }
    const QRectF icon(options_.padding, options_.padding, options_.iconSize, options_.iconSize);
    paintIcon(p, icon, options_.iconAsset, shownColor());
}

} // namespace qv::ui

#include "moc_icon_tap_button.cpp"
