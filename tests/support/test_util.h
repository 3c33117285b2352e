#pragma once

#include "base/errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv::test {

namespace detail {
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error,
                    bool& done, QEventLoop& loop) {
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> driveVoid(QCoro::Task<> task, std::exception_ptr& error, bool& done,
                               QEventLoop& loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline void spin(QEventLoop& loop, const bool& done, int watchdogMs) {
    if (done)
        return;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    watchdog.start(watchdogMs);
    loop.exec();
    if (!done)
        throw qv::TimeoutError("test task did not finish within the watchdog");
}
} // namespace detail

// Runs a task to completion on a nested event loop and returns its value, or
// rethrows its failure. A task that never ends fails after watchdogMs of wall
// time instead of hanging the test binary.
template <typename T> T run(QCoro::Task<T>&& task, int watchdogMs = 30000) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    detail::drive<T>(std::move(task), result, error, done, loop);
    detail::spin(loop, done, watchdogMs);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void run(QCoro::Task<>&& task, int watchdogMs = 30000) {
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    detail::driveVoid(std::move(task), error, done, loop);
    detail::spin(loop, done, watchdogMs);
    if (error)
        std::rethrow_exception(error);
}

// Spins the event loop until pred holds or realMs of wall time pass; for
// waiting on loopback I/O and worker threads, never for protocol time-outs
// (those run on the fake time source). The default is generous: on two busy
// cores a step that takes milliseconds alone can take seconds, and a state
// that holds returns at once however long the deadline.
inline bool waitUntil(const std::function<bool()>& pred, int realMs = 30000) {
    // Every true answer returns: a check that takes what it waits for (a
    // queue's next item) must never be asked again after it said yes.
    QDeadlineTimer deadline(realMs);
    for (;;) {
        if (pred())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (pred())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
}

} // namespace qv::test
