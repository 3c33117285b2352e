#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <optional>

namespace qv::startup {

// Which of the three catchers saw an uncaught error ("source" of the event).
inline constexpr const char* kZoneSource = "zone";
inline constexpr const char* kFrameworkSource = "framework";
inline constexpr const char* kPlatformSource = "platform";

inline constexpr int kUncaughtErrorLimit = 500;
inline constexpr int kUncaughtStackLines = 20;

// Logs one "uncaught_exception" telemetry event (category "client_error",
// status "error") with the error cut to 500 characters and the stack to its
// first 20 lines. Does nothing before the run's container exists; never throws.
void safeLogUncaught(const QString& source, const QString& error,
                     const std::optional<QString>& stack);

// The current call stack as text, one frame a line (best effort).
QString currentStackTrace();

// The platform hook: errors of started-and-not-awaited tasks that nobody
// handled are logged and count as handled.
void installPlatformErrorHook();

// The last resort of the guarded body: an exception that escapes everything
// (or a noexcept boundary) is printed and logged before the process ends.
void installTerminateHandler();

// The framework hook: no exception crosses Qt's event dispatch. One thrown by
// an event handler is printed and logged, the event counts as not handled and
// the program goes on.
//
// It also runs work right after the event being handled, before the next one
// is dispatched (see runAfterThisEvent).
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Keeps `callback` to run on this thread once the outermost event being
    // handled on it is done, ahead of whatever the loop has waiting (posted
    // events, due timers, sockets, window updates). False, and nothing kept,
    // when no event is being handled on this thread or the application is not
    // a GuardedApplication; events of a nested event loop (a modal dialog's)
    // are not outermost, so a caller keeps a fallback of its own.
    static bool runAfterThisEvent(std::function<void()> callback);
};

// What the framework hook does with an exception caught around one event.
void handleFrameworkError(std::exception_ptr error);

} // namespace qv::startup
