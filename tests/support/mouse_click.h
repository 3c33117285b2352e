#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace qv::test {

// A left press and release at a point of the widget, as a mouse makes them.
inline void clickAt(QWidget* widget, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// A left press and release in the middle of the widget.
inline void clickMiddle(QWidget* widget) {
    clickAt(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
}

// A double click as a mouse makes it: a click, then a second press that
// arrives as a double click, and its release.
inline void doubleClickAt(QWidget* widget, QPointF at) {
    clickAt(widget, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &twice);
    QCoreApplication::sendEvent(widget, &release);
}

inline void doubleClickMiddle(QWidget* widget) {
    doubleClickAt(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
}

} // namespace qv::test
