#pragma once

#include "core/services/error/app_error_handler.h"
#include "features/transcription/multi_device_conflict.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qv {
class ApiClient;
}

namespace qv::transcription {

// The label this program's sessions carry on the service, naming the
// platform it runs on ("QuorVantis · linux").
inline const QString kSessionDeviceLabel =
    QStringLiteral("QuorVantis · ") + AppErrorHandler::platform();

// End reasons the service is told.
inline const QString kEndReasonManual = QStringLiteral("manual");
inline const QString kEndReasonKicked = QStringLiteral("kicked");
inline const QString kEndReasonSettingsChange = QStringLiteral("settings_change");

// The service answered that it will never take this call (the session is
// unknown to it, already ended or not the caller's): trying again is useless.
// Anything else (no answer, time-outs, 401, 408, 429, 5xx) may pass later.
bool refusedForGood(const std::exception_ptr& failure);

// A session the service has opened.
struct StartedSession {
    QString id;
    QDateTime startedAt;
};

// Opens and ends transcription sessions on the service. Keeps no state: make
// one for each call.
class SessionRepository {
public:
    // Waits before the second and third attempt of an end.
    static constexpr int kEndRetryBaseMs = 500;
    static constexpr int kEndAttempts = 3;

    // The waits between attempts belong to `owner`: once it goes, an end
    // tries no more (with none, it tries once).
    SessionRepository(std::shared_ptr<ApiClient> api, QObject* owner);

    // Opens a session. Raises MultiDeviceConflict when the account already runs
    // one elsewhere (HTTP 409) and takeover was not asked for; FormatError when
    // the reply lacks the session; any other failure of the call unchanged.
    QCoro::Task<StartedSession> start(QString deviceLabel, bool forceTakeover);
    // Ends a session, in up to three attempts 500 and 1000 ms apart; raises the
    // last attempt's error, also when the owner went before the next.
    QCoro::Task<> end(QString reason, QString sessionId);

    // "/api/v1/sessions/<id>" + suffix, the id as one escaped path segment.
    static QString sessionPath(const QString& sessionId, const char* suffix);

private:
    std::shared_ptr<ApiClient> api_;
    QPointer<QObject> owner_;
};

} // namespace qv::transcription
