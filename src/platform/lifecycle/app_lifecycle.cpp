/*
 * Combines Qt's application state with the visibility of the watched windows into one state, and
 * emits stateChanged only when it differs from the last. Signals from the application and the
 * windows lead to update, which recomputes it from scratch. Quitting fixes the state at detached
 * and then holds the shutdown for a limited time while a waiter is busy.
 */
#include "platform/lifecycle/app_lifecycle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace qv {

AppLifecycleState lifecycleStateFor(Qt::ApplicationState applicationState, bool anyWindowShown) {
    // Window visibility comes first: an active application with all its watched windows minimized
    // is hidden.
    if (!anyWindowShown)
        return AppLifecycleState::hidden;
    switch (applicationState) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    }
    return AppLifecycleState::resumed;
}

AppLifecycle& AppLifecycle::instance() {
    // The object is a child of the application and is deleted with it. The QPointer then turns
    // null, and a later call creates a new one instead of returning a dangling reference.
    static QPointer<AppLifecycle> instance;
    if (!instance)
        instance = new AppLifecycle(QCoreApplication::instance());
    return *instance;
}

AppLifecycle::AppLifecycle(QObject* parent) : QObject(parent) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::update);
        connect(app, &QCoreApplication::aboutToQuit, this, &AppLifecycle::notifyQuitting);
    }
    state_ = lifecycleStateFor(QGuiApplication::applicationState(), true);
}

void AppLifecycle::watchWindow(QWindow* window) {
    windows_.emplace_back(window);
    connect(window, &QWindow::visibilityChanged, this, &AppLifecycle::update);
    // Queued, so that update runs from the event loop and not in the middle of the window's
    // destruction.
    connect(window, &QObject::destroyed, this, &AppLifecycle::update, Qt::QueuedConnection);
    update();
}

void AppLifecycle::addQuitWaiter(QObject* owner, std::function<bool()> busy) {
    waiters_.push_back(Waiter{owner, std::move(busy)});
}

void AppLifecycle::update() {
    AppLifecycleState next;
    if (quitting_) {
        next = AppLifecycleState::detached;
    } else {
        std::erase_if(windows_, [](const QPointer<QWindow>& w) { return w.isNull(); });
        // With no window watched, the application state alone decides; otherwise one visible
        // window is enough.
        bool anyShown = windows_.empty();
        for (const auto& w : windows_) {
            const auto v = w->visibility();
            if (v != QWindow::Hidden && v != QWindow::Minimized)
                anyShown = true;
        }
        next = lifecycleStateFor(QGuiApplication::applicationState(), anyShown);
    }
    if (next == state_)
        return;
    state_ = next;
    Q_EMIT stateChanged(state_);
}

void AppLifecycle::notifyQuitting() {
    if (quitting_)
        return;
    quitting_ = true;
    // Listeners hear of detached before the waiters are asked, so work they start in response is
    // waited for too.
    update();
    // The main loop is ending: give uploads just started a short real-time
    // chance to complete.
    const QDeadlineTimer deadline(kQuitGraceMs);
    auto anyBusy = [this] {
        // A waiter whose owner is gone is dropped before its callback could be called.
        std::erase_if(waiters_, [](const Waiter& w) { return w.owner.isNull(); });
        for (const auto& w : waiters_)
            if (w.busy())
                return true;
        return false;
    };
    if (!anyBusy())
        return;
    // A nested loop keeps events flowing, so pending work can finish while the timer checks every
    // 5 ms for idle waiters or an expired deadline.
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!anyBusy() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(5);
    loop.exec();
}

} // namespace qv

#include "moc_app_lifecycle.cpp"
