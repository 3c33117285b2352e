#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

#include <qcoro/qcorotask.h>

namespace qv::test {

// Runs a task to completion on a nested event loop and returns its value (or
// rethrows its failure).
template <typename T> T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// Spins the event loop until pred holds or realMs of wall time pass; for
// waiting on loopback I/O and worker threads, never for protocol time-outs
// (those run on the fake time source).
inline bool waitUntil(const std::function<bool()>& pred, int realMs = 5000) {
    QDeadlineTimer deadline(realMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!pred())
            QThread::msleep(1);
    }
    return true;
}

} // namespace qv::test
