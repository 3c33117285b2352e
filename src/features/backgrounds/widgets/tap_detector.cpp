/*
 * Turns a widget's left-button events into taps, double taps and long presses through an event
 * filter. A press starts the long-press timer, and the release stops it and either runs the tap or
 * leaves it waiting on a second timer. longFired_ links the steps: while it is set, the next
 * release is swallowed. Left-button events handled here do not reach the widget's own handlers.
 */
#include "features/backgrounds/widgets/tap_detector.h"

#include "base/time/time_source.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace qv::backgrounds {

TapDetector* TapDetector::attach(QWidget* target, Actions actions) {
    return new TapDetector(target, std::move(actions));
}

TapDetector::TapDetector(QWidget* target, Actions actions)
    : QObject(target), target_(target), actions_(std::move(actions)), tapTimer_(new Timer(this)),
      longTimer_(new Timer(this)) {
    tapTimer_->setSingleShot(true);
    longTimer_->setSingleShot(true);
    connect(tapTimer_, &Timer::timeout, this, [this] { fire(actions_.onTap); });
    connect(longTimer_, &Timer::timeout, this, [this] {
        // setActions() may have removed the action during the hold; the flag then stays clear and
        // the release still counts as a tap.
        if (!actions_.onLongPress)
            return;
        longFired_ = true;
        fire(actions_.onLongPress);
    });
    target->installEventFilter(this);
}

void TapDetector::fire(const std::function<void()>& action) {
    if (action)
        action();
}

bool TapDetector::eventFilter(QObject* watched, QEvent* event) {
    if (watched != target_ || !target_->isEnabled())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            longFired_ = false;
            if (actions_.onLongPress)
                longTimer_->start(kLongPressMs);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        longTimer_->stop();
        // A release after a long press, or outside the widget, is consumed without a tap.
        if (longFired_ || !target_->rect().contains(mouse->position().toPoint()))
            return true;
        // Without delayTap the first release taps at once, so a double tap runs onTap and then
        // onDoubleTap.
        if (actions_.delayTap && actions_.onDoubleTap)
            tapTimer_->start(QApplication::doubleClickInterval());
        else
            fire(actions_.onTap);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Drops the tap still waiting from the first click.
            tapTimer_->stop();
            longTimer_->stop();
            longFired_ = true; // the release that follows is no tap
            // With no double-tap action the flag is cleared again, so the second release counts
            // and two quick clicks give two taps.
            if (actions_.onDoubleTap)
                fire(actions_.onDoubleTap);
            else
                longFired_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace qv::backgrounds

#include "moc_tap_detector.cpp"
