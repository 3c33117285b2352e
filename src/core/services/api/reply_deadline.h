#pragma once

#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace qv {

// Waits until the reply finishes, aborting it when timeoutMs pass on the
// application's clock (qv::Timer, so tests drive it with the fake clock).
// QNetworkRequest's transfer time-out only bounds inactivity; this bounds the
// whole call. With onlyUntilHeaders the limit ends once the status line and
// headers arrived. Returns true when the limit aborted the reply.
QCoro::Task<bool> awaitReplyWithin(QNetworkReply* reply, int timeoutMs,
                                   bool onlyUntilHeaders = false);

} // namespace qv
