/*
 * Watches the window around a widget through an event filter, moved by follow() whenever that
 * window has changed.
 */
#include "core/ui/window_resize_watch.h"

#include <QEvent>
#include <QWidget>

namespace qv::ui {

WindowResizeWatch::WindowResizeWatch(QWidget* owner, std::function<void()> onResize)
    : QObject(owner), owner_(owner), onResize_(std::move(onResize)) {}

void WindowResizeWatch::follow() {
    QWidget* window = owner_->window();
    // A widget without a parent is its own window, and nothing new is watched then.
    if (window == owner_ || window == window_)
        return;
    // The pointer is null if the old window was deleted.
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    window_->installEventFilter(this);
}

bool WindowResizeWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize)
        onResize_();
    return QObject::eventFilter(watched, event);
}

} // namespace qv::ui
