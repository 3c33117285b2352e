/*
 * Covers a window with a layer that holds one card and closes on Escape or a press outside the
 * card. showDialog() and showPopup() differ in the placement function they hand over, which
 * place() runs at the start and again at each resize of the window. Every way of closing ends in
 * dismiss(), whose signal also closes layers opened from inside this one.
 */
#include "core/ui/modal_layer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

namespace qv::ui {

namespace {

// A layer opened from inside another one closes with it.
void closeWithEnclosingLayer(ModalLayer* layer, QWidget* opener) {
    // The search starts at the opener itself and stops at the nearest layer. Deeper nesting still
    // closes in full, as each layer's signal dismisses the next.
    for (QWidget* w = opener; w; w = w->parentWidget())
        if (auto* host = qobject_cast<ModalLayer*>(w)) {
            QObject::connect(host, &ModalLayer::dismissed, layer, &ModalLayer::dismiss);
            return;
        }
}

} // namespace

ModalLayer::ModalLayer(QWidget* window, QWidget* card, QColor barrier, Placement placement)
    : QWidget(window), card_(card), barrier_(barrier), placement_(std::move(placement)) {
    setFocusPolicy(Qt::StrongFocus);
    card_->setParent(this);
    window->installEventFilter(this);
    place();
}

ModalLayer* ModalLayer::showDialog(QWidget* context, QWidget* card, QSize maxSize, int edge,
                                   QColor barrier) {
    auto placement = [maxSize, edge](QSize window, QSize) {
        // A maximum width of 600 in a window of 500 with an edge of 24 gives 452, placed at 24.
        // The floor of 0 covers windows smaller than both edges.
        const int w = std::max(0, std::min(maxSize.width(), window.width() - 2 * edge));
        const int h = std::max(0, std::min(maxSize.height(), window.height() - 2 * edge));
        return QRect((window.width() - w) / 2, (window.height() - h) / 2, w, h);
    };
    auto* layer = new ModalLayer(context->window(), card, barrier, placement);
    closeWithEnclosingLayer(layer, context);
    layer->show();
    layer->raise();
    layer->setFocus(Qt::PopupFocusReason);
    return layer;
}

ModalLayer* ModalLayer::showPopup(QWidget* anchor, QWidget* card) {
    QWidget* window = anchor->window();
    // The corner is taken once, 4 px below the anchor in window coordinates; a later resize reuses
    // it even if the anchor has moved.
    const QPoint corner = anchor->mapTo(window, QPoint(0, anchor->height() + 4));
    auto placement = [corner](QSize window, QSize hint) {
        const int w = std::min(hint.width(), window.width());
        // Near the bottom the card may still have up to 48 px: with the corner at 380 in a window
        // of 400, the limit is 48 rather than 20.
        const int h = std::min(hint.height(), std::max(48, window.height() - corner.y()));
        // A corner at 700 with a card of 200 in a window of 800 moves left to 600. The inner
        // maximum keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        const int x = std::clamp(corner.x(), 0, std::max(0, window.width() - w));
        return QRect(x, corner.y(), w, h);
    };
    auto* layer = new ModalLayer(window, card, Qt::transparent, placement);
    closeWithEnclosingLayer(layer, anchor);
    layer->show();
    layer->raise();
    layer->setFocus(Qt::PopupFocusReason);
    return layer;
}

void ModalLayer::place() {
    QWidget* window = parentWidget();
    // The layer covers the whole window, so window coordinates from the placement function serve
    // as the card's own.
    setGeometry(window->rect());
    card_->adjustSize();
    card_->setGeometry(placement_(window->size(), card_->sizeHint()));
}

void ModalLayer::dismiss() {
    if (closing_)
        return;
    // Set before anything else, so a slot that calls dismiss() again does nothing and the signal
    // goes out once.
    closing_ = true;
    parentWidget()->removeEventFilter(this);
    hide();
    // Deletion waits for the event loop, since this often runs inside one of the layer's own event
    // handlers and the slots of dismissed() still need the object.
    deleteLater();
    emit dismissed();
}

void ModalLayer::paintEvent(QPaintEvent*) {
    if (barrier_.alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), barrier_);
}

void ModalLayer::mousePressEvent(QMouseEvent* event) {
    if (!card_->geometry().contains(event->position().toPoint()))
        dismiss();
}

void ModalLayer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

SavingRing::SavingRing(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
    auto* spin = new QVariantAnimation(this);
    spin->setStartValue(0);
    spin->setEndValue(360);
    spin->setDuration(900);
    // A loop count of -1 repeats the 900 ms turn without end; the animation is a child of the ring
    // and goes with it.
    spin->setLoopCount(-1);
    connect(spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toInt();
        update();
    });
    spin->start();
}

void SavingRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise when positive, so the negated
    // angle turns the ring clockwise. The 270 degree span leaves a quarter open, and the 1 px
    // inset keeps the 2 px pen inside the widget.
    p.drawArc(QRectF(1, 1, 14, 14), -angle_ * 16, 270 * 16);
}

} // namespace qv::ui

#include "moc_modal_layer.cpp"
