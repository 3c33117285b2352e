#pragma once

#include <QString>
#include <exception>
#include <functional>

#include <qcoro/qcorotask.h>

namespace qv {

// Receives errors of started-and-not-awaited tasks that nobody handled. Start-up
// installs the one that feeds telemetry; until then such errors are printed.
using UnhandledErrorHook = std::function<void(const QString& error, const QString& stack)>;
void setUnhandledErrorHook(UnhandledErrorHook hook);
void reportUnhandledError(std::exception_ptr error);

// Starts a task that nobody awaits. Its failure goes to onError, or to the
// unhandled-error hook when onError is empty; it never crosses the event loop.
void spawn(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError = {});

} // namespace qv
