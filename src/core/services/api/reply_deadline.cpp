#include "core/services/api/reply_deadline.h"

#include "base/time/time_source.h"

#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

namespace qv {

QCoro::Task<bool> awaitReplyWithin(QNetworkReply* reply, int timeoutMs, bool onlyUntilHeaders) {
    auto timedOut = std::make_shared<bool>(false);
    Timer timer;
    timer.setSingleShot(true);
    // The abort is queued: aborting finishes the reply, which resumes this
    // coroutine and would destroy the timer inside its own signal.
    QObject::connect(&timer, &Timer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    if (onlyUntilHeaders) {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer, [reply, &timer] {
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                timer.stop();
        });
    }
    timer.start(timeoutMs);
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    timer.stop();
    co_return *timedOut && reply->error() == QNetworkReply::OperationCanceledError;
}

} // namespace qv
