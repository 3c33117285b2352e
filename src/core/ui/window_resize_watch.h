#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace qv::ui {

// Calls back when the window holding a widget is resized: layouts that
// follow the window's width (narrow or not) change without the widget's own
// size changing. The window is looked up again on every follow(), since the
// widget can move to another one.
class WindowResizeWatch : public QObject {
public:
    WindowResizeWatch(QWidget* owner, std::function<void()> onResize);

    // Call when the owner is shown.
    void follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* owner_;
    std::function<void()> onResize_;
    QPointer<QWidget> window_;
};

} // namespace qv::ui
