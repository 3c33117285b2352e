#pragma once

// Which widget each press of the pointer reaches, as an application event
// filter. The press (and its release) goes no further, so a control knocked
// on does nothing.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace qv::test {

class PressWitness : public QObject {
public:
    QPointer<QWidget> reached;
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        // The window system's window passes it on to the widget under the
        // pointer: that one is the answer.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (type == QEvent::MouseButtonPress) {
            reached = widget;
            ++presses;
        }
        return true;
    }
};

} // namespace qv::test
