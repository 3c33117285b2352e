#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWindow;

namespace qv {

// The application's lifecycle as its observers see it.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Derives the state from Qt's application state and whether any watched
// window is shown (visible and not minimised).
AppLifecycleState lifecycleStateFor(Qt::ApplicationState applicationState, bool anyWindowShown);

// Our stand-in for the toolkit's lifecycle notifications: follows
// QGuiApplication::applicationStateChanged, the visibility of the watched
// windows and the quit of the application ("detached"). One per application.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    // Longest wait on quit for observers to finish their last work (real time).
    static constexpr int kQuitGraceMs = 2'000;

    // The application's adapter, created on first use.
    static AppLifecycle& instance();
    // A separate adapter (tests); it follows the application state too.
    explicit AppLifecycle(QObject* parent = nullptr);

    AppLifecycleState state() const { return state_; }
    // Counts this window towards "hidden": when every watched window is hidden
    // or minimised, the state is hidden. The main window registers itself.
    void watchWindow(QWindow* window);
    // On quit, the event loop keeps running (at most kQuitGraceMs) while any
    // registered check says its owner is still busy; ends with owner.
    void addQuitWaiter(QObject* owner, std::function<bool()> busy);
    // Called when the application quits: the state becomes detached, observers
    // hear it, then quick work in flight gets its bounded chance to finish.
    void notifyQuitting();

Q_SIGNALS:
    void stateChanged(qv::AppLifecycleState state);

private:
    void update();

    AppLifecycleState state_ = AppLifecycleState::resumed;
    bool quitting_ = false;
    std::vector<QPointer<QWindow>> windows_;
    struct Waiter {
        QPointer<QObject> owner;
        std::function<bool()> busy;
    };
    std::vector<Waiter> waiters_;
};

} // namespace qv
