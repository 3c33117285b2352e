/*
 * Lets widget tests draw a widget into an image and click it with a press and release sent
 * directly to it.
 */
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

namespace qv::test {

// Renders a widget (and its children) into an image of its size.
inline QImage grab(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so whatever the widget leaves unpainted would otherwise
    // be random.
    img.fill(Qt::transparent);
    w->render(&img);
    return img;
}

inline void click(QWidget* w, QPointF pos) {
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace qv::test
