/*
 * Two tap widgets that answer with a colour animation. Both arm pressed_ on a left press and act
 * on release only if the pointer is still inside; each Tween step then triggers a repaint, which
 * reads the current colour from the tween. FlashIconAction restarts a fade from the flash colour
 * to the resting colour, while FlashOnTapIcon runs its halo up and, by a timer, down again.
 */
#include "core/ui/flash_icon_action.h"

#include "base/time/time_source.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/curves.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/theme_host.h"
#include "core/ui/tween.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::ui {

namespace {
constexpr int kPadding = 6;
constexpr double kHighlightRadius = 8;

// The text colour at 12 % opacity, so the highlight contrasts with the surface in light and dark
// themes alike.
QColor pressedHighlight() {
    QColor c = activeTheme().scheme.onSurface;
    c.setAlphaF(0.12);
    return c;
}
} // namespace

FlashIconAction::FlashIconAction(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), flash_(new Tween(this)) {
    // The icon plus padding on both sides: 18 + 2 * 6 = 30 px square by default.
    setFixedSize(sizeHint());
    // Starts at the end of the fade, so the icon rests in its normal colour until a tap.
    flash_->setProgress(1.0);
    connect(flash_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    // A disabled action still explains itself on hover.
    tooltip_ = QuorvantisTooltip::attach(this, options_.tooltip);
    setCursor(isEnabledAction() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QSize FlashIconAction::sizeHint() const {
    return QSize(options_.size + 2 * kPadding, options_.size + 2 * kPadding);
}

void FlashIconAction::setOnTap(std::function<void()> onTap) {
    options_.onTap = std::move(onTap);
    setCursor(isEnabledAction() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// Computed anew on each call, so a changed ink or a new onTap shows even during a flash: the fade
// then heads for the new resting colour. A disabled action rests at 30 % of its colour.
QColor FlashIconAction::currentColor() const {
    const QColor color = options_.color.now();
    const QColor resting = isEnabledAction() ? color : colorAt(color, 30);
    if (!tapped_ || flash_->value() >= 1.0)
        return resting;
    return lerpColor(options_.flashColor, resting, flash_->value());
}

void FlashIconAction::tap() {
    // The action may disable this button (an emptied list): it runs from a copy.
    const std::function<void()> onTap = options_.onTap;
    onTap();
    ++flashCount_;
    tapped_ = true;
    // Every tap starts the fade afresh from the flash colour.
    flash_->setProgress(0.0);
    flash_->forward(options_.flashDurationMs, easeOut());
}

void FlashIconAction::mousePressEvent(QMouseEvent* event) {
    // The base handler ignores the press, so it passes on to the parent widget.
    if (!isEnabledAction() || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void FlashIconAction::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    update();
    // Qt sends the release to the pressed widget even when the pointer has left it; letting go
    // outside cancels the tap.
    if (rect().contains(event->position().toPoint()))
        tap();
}

void FlashIconAction::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (pressed_) {
        p.setPen(Qt::NoPen);
        p.setBrush(pressedHighlight());
        p.drawRoundedRect(QRectF(rect()), kHighlightRadius, kHighlightRadius);
    }
    paintIcon(p, QRectF(kPadding, kPadding, options_.size, options_.size), options_.iconAsset,
              currentColor());
}

FlashOnTapIcon::FlashOnTapIcon(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), halo_(new Tween(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (options_.child) {
        layout->addWidget(options_.child);
        // The wrapper takes the taps; the child only shows.
        options_.child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(halo_, &Tween::valueChanged, this, qOverload<>(&QWidget::update));
    if (options_.onTap)
        setCursor(Qt::PointingHandCursor);
}

QColor FlashOnTapIcon::haloColor() const {
    return lerpColor(QColor(0, 0, 0, 0), colorAt(options_.flashColor, 30), halo_->value());
}

// Both directions use the same duration and curve. The switch-off timer also waits durationMs, so
// by default the halo rises for 220 ms and then fades for 220 ms.
void FlashOnTapIcon::setLit(bool lit) {
    lit_ = lit;
    if (lit)
        halo_->forward(options_.durationMs, easeOut());
    else
        halo_->reverse(options_.durationMs, easeOut());
}

void FlashOnTapIcon::mousePressEvent(QMouseEvent* event) {
    if (!options_.onTap || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void FlashOnTapIcon::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    update();
    if (!rect().contains(event->position().toPoint()))
        return;
    setLit(true);
    options_.onTap();
    // Each tap schedules its own switch-off; the timer dies with the widget,
    // so a removed icon is never touched afterwards.
    Timer::singleShot(options_.durationMs, this, [this] { setLit(false); });
}

void FlashOnTapIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Caps the huge default radius at half the height: a 30 px high widget gets 15, a full pill.
    const double r = std::min(options_.borderRadius, height() / 2.0);
    p.setBrush(haloColor());
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (pressed_) {
        p.setBrush(pressedHighlight());
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
}

} // namespace qv::ui

#include "moc_flash_icon_action.cpp"
