#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <functional>

namespace qv::test {

// Calls back whenever the watched object gets an event of the given type,
// before the object handles it; stops watching when it goes.
class EventWatch final : public QObject {
public:
    EventWatch(QObject* watched, QEvent::Type type, std::function<void()> onEvent)
        : watched_(watched), type_(type), onEvent_(std::move(onEvent)) {
        watched->installEventFilter(this);
    }
    ~EventWatch() override {
        if (watched_)
            watched_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == type_ && onEvent_)
            onEvent_();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QObject> watched_;
    QEvent::Type type_;
    std::function<void()> onEvent_;
};

} // namespace qv::test
