#pragma once

#include "base/async/deferred.h"
#include "base/time/time_source.h"

#include <qcoro/qcorotask.h>

namespace qv {

// Completes after ms on the current time source, or at once when owner goes
// first: true when the time passed. A plain delay whose owner went stays
// suspended for good (nothing can destroy a suspended chain of tasks); this
// one ends with the object it belongs to. A null owner counts as gone.
inline QCoro::Task<bool> delayWhile(QObject* owner, int ms) {
    if (!owner)
        co_return false;
    Deferred<bool> passed;
    auto* timer = new Timer(owner);
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, [passed, timer]() mutable {
        timer->deleteLater();
        passed.resolve(true);
    });
    QObject::connect(timer, &QObject::destroyed, [passed]() mutable { passed.resolve(false); });
    timer->start(ms);
    const bool elapsed = co_await passed;
    co_return elapsed;
}

} // namespace qv
