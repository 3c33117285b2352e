#pragma once

// Pointer and key input for the events page's tests. Events sent to a
// window go where the window system's would: to the widget under the
// pointer, which keeps the pointer from its press to its release.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace qv::admin::test {

inline void windowMouse(QWindow* window, QEvent::Type type, QPoint at, Qt::MouseButton button,
                        Qt::MouseButtons held) {
    const QPointF local(at);
    QMouseEvent event(type, local, local, QPointF(window->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}
inline void moveTo(QWindow* window, QPoint at) {
    windowMouse(window, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}
inline void pressAt(QWindow* window, QPoint at) {
    windowMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
inline void releaseAt(QWindow* window, QPoint at) {
    windowMouse(window, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
inline void clickAt(QWindow* window, QPoint at) {
    moveTo(window, at);
    pressAt(window, at);
    releaseAt(window, at);
}

// A click on a widget, at its centre unless a point is given.
inline void clickOn(QWidget* widget, QPoint at = QPoint(-1, -1)) {
    if (at.x() < 0)
        at = widget->rect().center();
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

inline void keyClick(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace qv::admin::test
