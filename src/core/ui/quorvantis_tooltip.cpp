/*
 * Shows a plain text bubble by a widget while the pointer rests on it. An event filter on the
 * target turns enter events into a wait; its timeout runs showNow, which builds a fresh bubble in
 * the target's window, places it and starts a second timer that ends in hide. Leaving, pressing or
 * hiding the target also goes through hide. Measuring and painting share the inset, padding and
 * shadow room, so they must change together.
 */
#include "core/ui/quorvantis_tooltip.h"

#include "base/time/time_source.h"
#include "core/ui/paint_util.h"
#include "core/ui/text_scale.h"
#include "core/ui/theme_host.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace qv::ui {

namespace {
constexpr int kVerticalOffset = 24;
constexpr int kShadowRoom = 22; // blur plus offset, so the shadow is not cut
constexpr double kInset = 1.5;
} // namespace

QRect tooltipGeometry(const QRect& target, const QSize& bubble, const QSize& window) {
    const int margin = 8;
    const int cy = target.center().y();
    int y = cy + kVerticalOffset;
    const bool fitsBelow = y + bubble.height() <= window.height() - margin;
    // With the target's centre at y 114 and a bubble 60 high, y starts at 138 and the bubble ends
    // at 198. A window 200 high allows only 192, so y becomes 114 - 24 - 60 = 30. With no room
    // above either, y stays below.
    if (!fitsBelow && cy - kVerticalOffset - bubble.height() >= margin)
        y = cy - kVerticalOffset - bubble.height();
    int x = target.center().x() - bubble.width() / 2;
    // std::clamp needs a lower bound that is not above the upper one. A bubble 200 wide in a
    // window of 150 gives -58, which the max raises to 8.
    x = std::clamp(x, margin, std::max(margin, window.width() - margin - bubble.width()));
    return QRect(QPoint(x, y), bubble);
}

TooltipBubble::TooltipBubble(QString message, int maxWidth, QWidget* parent)
    : QWidget(parent), message_(std::move(message)), maxWidth_(maxWidth) {
    // A bubble that took the mouse could, on appearing under the pointer, make the target see a
    // leave and so hide itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(sizeHint());
}

QSize TooltipBubble::sizeHint() const {
    const TooltipTheme& t = activeTheme().tooltip;
    const QSizeF text = measurePlainText(message_, t.textStyle, maxWidth_, 1.0);
    // The box is drawn inset by half a pixel's border on each side.
    return QSize(int(std::ceil(text.width() + t.padding.left() + t.padding.right() + kInset)),
                 int(std::ceil(text.height() + t.padding.top() + t.padding.bottom() + kInset))) +
           QSize(0, kShadowRoom);
}

void TooltipBubble::paintEvent(QPaintEvent*) {
    const TooltipTheme& t = activeTheme().tooltip;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(kInset / 2, kInset / 2, width() - kInset, height() - kShadowRoom - kInset);
    paintShadow(p, box, t.radius, t.shadow, t.shadowOffset, t.shadowBlur);
    p.setPen(QPen(t.border, t.borderWidth));
    p.setBrush(t.fill);
    p.drawRoundedRect(box, t.radius, t.radius);
    // Wrapped at the same width as measured, so the lines break alike.
    QRectF textBox = box.marginsRemoved(t.padding);
    textBox.setWidth(maxWidth_);
    drawPlainText(p, message_, t.textStyle, t.text, textBox, 1.0);
}

QuorvantisTooltip* QuorvantisTooltip::attach(QWidget* target, const QString& message,
                                             int maxWidth) {
    return new QuorvantisTooltip(target, message, maxWidth);
}

QuorvantisTooltip::QuorvantisTooltip(QWidget* target, QString message, int maxWidth)
    : QObject(target), target_(target), message_(std::move(message)), maxWidth_(maxWidth),
      waitTimer_(new Timer(this)), showTimer_(new Timer(this)) {
    waitTimer_->setSingleShot(true);
    showTimer_->setSingleShot(true);
    connect(waitTimer_, &Timer::timeout, this, &QuorvantisTooltip::showNow);
    connect(showTimer_, &Timer::timeout, this, &QuorvantisTooltip::hide);
    target->setAttribute(Qt::WA_Hover);
    target->installEventFilter(this);
}

QuorvantisTooltip::~QuorvantisTooltip() {
    // The bubble lives in the window; it goes with its target.
    if (bubble_)
        bubble_->deleteLater();
}

void QuorvantisTooltip::setMessage(const QString& message) {
    message_ = message;
}

void QuorvantisTooltip::showNow() {
    hide();
    QWidget* window = target_->window();
    const TooltipTheme& t = activeTheme().tooltip;
    // The parent is the window, not the target, so the bubble can reach past the target's edges
    // without being clipped.
    bubble_ = new TooltipBubble(message_, maxWidth_, window);
    const QRect targetRect(target_->mapTo(window, QPoint(0, 0)), target_->size());
    bubble_->setGeometry(tooltipGeometry(targetRect, bubble_->sizeHint(), window->size()));
    bubble_->show();
    bubble_->raise();
    showTimer_->start(t.showMs);
}

void QuorvantisTooltip::hide() {
    waitTimer_->stop();
    showTimer_->stop();
    if (bubble_)
        bubble_->deleteLater();
    // deleteLater keeps the old bubble alive until the event loop gets to it, so the pointer is
    // cleared here for isShowing and the next enter event.
    bubble_ = nullptr;
}

bool QuorvantisTooltip::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        // One entry can bring both Enter and HoverEnter; the second must not start the wait again.
        if (!bubble_ && !waitTimer_->isActive())
            waitTimer_->start(activeTheme().tooltip.waitMs);
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        // Hover only: a tap or long press never opens it.
        hide();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qv::ui

#include "moc_quorvantis_tooltip.cpp"
