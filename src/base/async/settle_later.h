#pragma once

// Completes a Deferred on a later turn of the event loop. Its waiters resume
// synchronously when it completes; completed from inside a call of an object
// that a waiter may end (its own signal, an engine's event, a socket's
// message), they would run inside that call and leave it on a freed object.
// Completed later, they run on a turn of their own.

#include "base/async/deferred.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <exception>
#include <utility>

namespace qv {

template <typename T> void resolveLater(Deferred<T> deferred, T value) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [deferred, value = std::move(value)]() mutable { deferred.resolve(std::move(value)); },
        Qt::QueuedConnection);
}

inline void resolveLater(Deferred<void> deferred) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [deferred]() mutable { deferred.resolve(); },
        Qt::QueuedConnection);
}

template <typename T> void rejectLater(Deferred<T> deferred, std::exception_ptr error) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [deferred, error = std::move(error)]() mutable { deferred.reject(error); },
        Qt::QueuedConnection);
}

} // namespace qv
