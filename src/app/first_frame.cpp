#include "app/first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace qv::app {

namespace {

class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWindow* window, std::function<void()> then)
        : QObject(window), then_(std::move(then)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() != QEvent::Expose || !window || !window->isExposed())
            return false;
        window->removeEventFilter(this);
        // The window handles the exposure now, so `then_` runs after the
        // frame and before anything else the event loop holds.
        QCoreApplication::sendEvent(window, event);
        auto then = std::move(then_);
        deleteLater();
        then();
        return true;
    }

private:
    std::function<void()> then_;
};

} // namespace

void afterFirstFrame(QWindow* window, std::function<void()> then) {
    if (window)
        new FirstFrameWatch(window, std::move(then));
}

} // namespace qv::app
