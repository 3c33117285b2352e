/*
 * Opens and ends sessions over the HTTP API and sorts their failures by type. A start posts once
 * and turns the reply into a StartedSession, or a 409 with a JSON object as its body into a
 * MultiDeviceConflict; an end repeats its post after growing waits. Both coroutines copy the
 * members they need into locals before the first co_await, so they can finish after the repository
 * object is gone.
 */
#include "features/transcription/session_repository.h"

#include "base/json/json.h"
#include "base/time/delay_while.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"
#include "core/services/api/uri_component.h"
#include "features/transcription/service_time.h"

#include <exception>

namespace qv::transcription {

namespace {

// Strict, unlike the reading of a conflict: a missing id or start time, or a time that does not
// parse, raises FormatError, so a StartedSession always carries both.
StartedSession readStartedSession(const Json& reply) {
    const Json* session = jsonObject(reply, "session");
    if (!session)
        throw FormatError("session start reply has no \"session\" object");
    const std::optional<QString> id = jsonString(*session, "id");
    if (!id)
        throw FormatError("session start reply has no text \"id\"");
    const std::optional<QString> startedAt = jsonString(*session, "started_at");
    if (!startedAt)
        throw FormatError("session start reply has no text \"started_at\"");
    return StartedSession{*id, parseIsoTimeStrict(*startedAt, "started_at")};
}

// The refusal of a start because another device holds the session, read
// leniently: whatever is missing or malformed stays empty.
MultiDeviceConflict conflictFrom(const Json& body) {
    std::optional<QString> label;
    std::optional<QDateTime> startedAt;
    if (const Json* conflicting = jsonObject(body, "conflicting_session")) {
        label = jsonString(*conflicting, "device_label");
        if (auto text = jsonString(*conflicting, "started_at"))
            startedAt = parseIsoTime(*text);
    }
    return MultiDeviceConflict(std::move(label), std::move(startedAt));
}

} // namespace

// Rethrowing is how the stored exception's type is found. The pointer must hold an exception, as
// rethrowing a null one is undefined.
bool refusedForGood(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        switch (e.statusCode()) {
        case 400:
        case 403:
        case 404:
        case 409:
        case 410:
        case 422:
            return true;
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

// The base is built before the members, so the message reads deviceLabel before it is moved away.
MultiDeviceConflict::MultiDeviceConflict(std::optional<QString> deviceLabel,
                                         std::optional<QDateTime> startedAt)
    : Error(QStringLiteral("A session is already running on %1")
                .arg(deviceLabel.value_or(QStringLiteral("another device")))),
      deviceLabel_(std::move(deviceLabel)), startedAt_(std::move(startedAt)) {}

SessionRepository::SessionRepository(std::shared_ptr<ApiClient> api, QObject* owner)
    : api_(std::move(api)), owner_(owner) {}

QString SessionRepository::sessionPath(const QString& sessionId, const char* suffix) {
    return QStringLiteral("/api/v1/sessions/") + encodeUriComponent(sessionId) +
           QString::fromLatin1(suffix);
}

QCoro::Task<StartedSession> SessionRepository::start(QString deviceLabel, bool forceTakeover) {
    auto api = api_;
    Json body = Json::object();
    body["device_label"] = toStd(deviceLabel);
    if (forceTakeover)
        body["force_takeover"] = true;
    Json reply;
    try {
        reply = co_await api->post(QStringLiteral("/api/v1/sessions"), body);
    } catch (const ApiException& e) {
        if (e.statusCode() == 409 && e.body().is_object())
            throw conflictFrom(e.body());
        throw;
    }
    StartedSession started = readStartedSession(reply);
    co_return started;
}

QCoro::Task<> SessionRepository::end(QString reason, QString sessionId) {
    auto api = api_;
    // Turns null if the owner is destroyed while a post is suspended, so delayWhile never gets a
    // dangling pointer.
    const QPointer<QObject> owner = owner_;
    const QString path = sessionPath(sessionId, "/end");
    Json body = Json::object();
    body["reason"] = toStd(reason);
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            co_await api->post(path, body);
            co_return;
        } catch (...) {
            // Carried out of the handler because C++ allows no co_await inside a catch block, and
            // the wait below needs one.
            failure = std::current_exception();
        }
        // Tested before the wait, so the last failure is raised at once: post, 500 ms, post, 1000
        // ms, post, raise.
        if (attempt >= kEndAttempts)
            std::rethrow_exception(failure);
        // A plain wait outlived its owner, suspended for good.
        if (!co_await delayWhile(owner.data(), attempt * kEndRetryBaseMs))
            std::rethrow_exception(failure);
    }
}

} // namespace qv::transcription
