/*
 * Runs tasks that nobody awaits and gives their failures one way out: guarded() catches them and
 * passes them to onError or to the process-wide hook, with a debug print as the last resort.
 */
#include "base/async/spawn.h"

#include "base/errors.h"
#include "base/log/debug_print.h"

namespace qv {

namespace {
UnhandledErrorHook& hook() {
    static UnhandledErrorHook h;
    return h;
}

QCoro::Task<> guarded(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError) {
    try {
        co_await std::move(task);
    } catch (...) {
        auto error = std::current_exception();
        try {
            if (onError)
                onError(error);
            else
                reportUnhandledError(error);
        } catch (...) {
            // When onError itself throws, its new error is reported here, not the task's first
            // one.
            reportUnhandledError(std::current_exception());
        }
    }
}
} // namespace

void setUnhandledErrorHook(UnhandledErrorHook h) {
    hook() = std::move(h);
}

void reportUnhandledError(std::exception_ptr error) {
    const QString text = describeException(error);
    try {
        // Without a hook, or when it throws, control falls through to the print.
        if (hook()) {
            hook()(text, QString());
            return;
        }
    } catch (...) {
    }
    debugPrint(QStringLiteral("Unhandled error: ") + text);
}

void spawn(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError) {
    // The wrapper starts at once and frees itself when done.
    guarded(std::move(task), std::move(onError));
}

} // namespace qv
