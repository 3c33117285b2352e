/*
 * Catches exceptions that nobody else handled and turns them into telemetry events. They come in
 * three ways: the hook for unawaited tasks, the terminate handler, and notify, which wraps Qt's
 * event dispatch; all of them end in safeLogUncaught, each with its own source name. notify also
 * keeps a depth count and a callback list per thread, so that work given to runAfterThisEvent runs
 * once the outermost event is done. The hook and the terminate handler work only after their
 * install functions have run.
 */
#include "core/startup/uncaught_errors.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/json/json.h"
#include "base/log/debug_print.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "platform/state/providers.h"

#include <QStringList>
#include <cstdlib>
#include <exception>
#include <execinfo.h>
#include <utility>
#include <vector>

namespace qv::startup {

void safeLogUncaught(const QString& source, const QString& error,
                     const std::optional<QString>& stack) {
    // Logging happens while another error is being dealt with, even inside std::terminate, so a
    // second exception must not leave this function.
    try {
        state::Container* container = state::appContainer();
        if (!container)
            return;
        const std::shared_ptr<ClientEventLogger>& logger =
            container->read(clientEventLoggerProvider);
        if (!logger)
            return;
        const QString cutError =
            error.size() > kUncaughtErrorLimit ? error.left(kUncaughtErrorLimit) : error;
        QString cutStack;
        if (stack) {
            QStringList lines = stack->split(QLatin1Char('\n'));
            if (lines.size() > kUncaughtStackLines)
                lines = lines.mid(0, kUncaughtStackLines);
            cutStack = lines.join(QLatin1Char('\n'));
        }
        logger->log(
            QStringLiteral("client_error"),
            Json{{"source", toStd(source)}, {"error", toStd(cutError)}, {"stack", toStd(cutStack)}},
            QStringLiteral("uncaught_exception"), std::nullopt, std::nullopt,
            QStringLiteral("error"));
    } catch (...) {
    }
}

QString currentStackTrace() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QStringList lines;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    // backtrace_symbols returns one allocated block: freeing the array frees the strings too, so
    // they had to be copied into lines first.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

void installPlatformErrorHook() {
    setUnhandledErrorHook([](const QString& error, const QString& stack) {
        safeLogUncaught(QLatin1String(kPlatformSource), error,
                        stack.isEmpty() ? std::nullopt : std::optional<QString>(stack));
    });
}

namespace {
void onTerminate() {
    QString text = QStringLiteral("terminate called without an active exception");
    // terminate can also be called with no exception in flight, for instance when a joinable
    // std::thread is destroyed; the default text stands then.
    if (std::exception_ptr error = std::current_exception())
        text = describeException(error);
    debugPrint(QStringLiteral("Uncaught error: ") + text);
    safeLogUncaught(QLatin1String(kZoneSource), text, currentStackTrace());
    std::abort();
}
} // namespace

void installTerminateHandler() {
    std::set_terminate(onTerminate);
}

void handleFrameworkError(std::exception_ptr error) {
    const QString text = describeException(error);
    const QString stack = currentStackTrace();
    // Presented the toolkit's way first (the console), then logged.
    debugPrint(QStringLiteral("Uncaught error in an event handler: ") + text);
    safeLogUncaught(QLatin1String(kFrameworkSource), text, stack);
}

namespace {

// Per thread: every thread's event loop dispatches through notify.
thread_local int eventDepth = 0;
thread_local std::vector<std::function<void()>> afterEvent;

} // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // Counts nested dispatch: a handler that opens a modal dialog gets here again at depth 2, and
    // only the return to 0 lets kept callbacks run.
    ++eventDepth;
    try {
        handled = QApplication::notify(receiver, event);
    } catch (...) {
        handleFrameworkError(std::current_exception());
    }
    --eventDepth;
    while (eventDepth == 0 && !afterEvent.empty()) {
        // A callback may keep another for after itself.
        auto due = std::exchange(afterEvent, {});
        // Raised again, so that events dispatched by a callback do not drain the list inside it,
        // and so that runAfterThisEvent still accepts work for the next round.
        ++eventDepth;
        for (auto& callback : due) {
            // One try for each callback: a throw from one must not lose the rest of due.
            try {
                callback();
            } catch (...) {
                handleFrameworkError(std::current_exception());
            }
        }
        --eventDepth;
    }
    return handled;
}

bool GuardedApplication::runAfterThisEvent(std::function<void()> callback) {
    // The list is drained only by a notify call under way on this thread; without one the callback
    // could wait there for good.
    if (eventDepth == 0 || !qobject_cast<GuardedApplication*>(QCoreApplication::instance()))
        return false;
    afterEvent.push_back(std::move(callback));
    return true;
}

} // namespace qv::startup

#include "moc_uncaught_errors.cpp"
