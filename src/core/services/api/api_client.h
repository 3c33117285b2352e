#pragma once

#include "base/json/json.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QNetworkRequest;
class QUrl;

namespace qv {

// One failed service call, as handed to the failure hook.
struct ApiFailure {
    // The path exactly as the caller gave it, query included.
    QString endpoint;
    // "GET", "POST", "PUT", "PATCH" or "DELETE".
    QString method;
    // "http_timeout", "http_network_error" or "http_5xx".
    QString failureName;
    qint64 durationMs = 0;
    std::optional<int> httpStatus;
    std::optional<qint64> timeoutMs;
};
using ApiFailureHook = std::function<void(const ApiFailure&)>;
// The service answered 401 to a call that carried this token: it no longer
// accepts it.
using TokenRefusedHook = std::function<void(const QString& token)>;
// The service answered a call (any status below 500): it is reachable again.
using AnsweredListener = std::function<void()>;

// The one REST client of the service API. Every verb takes a path that begins
// with a single "/" (queries already encoded, see encodeUriComponent), sends
// JSON with the bearer token and bounds the whole call by its time-out on the
// application's clock. A reply becomes a JSON object or an ApiException;
// a time-out raises TimeoutError and a transport failure NetworkError.
// Failed calls (time-outs, transport failures, statuses of 500 and above) are
// handed to the failure hook, except those of the telemetry upload path.
class ApiClient {
public:
    using Milliseconds = std::chrono::milliseconds;
    static constexpr Milliseconds kDefaultTimeout{15'000};
    static constexpr Milliseconds kUploadTimeout{60'000};
    // Calls to this path are never reported, so telemetry uploads cannot feed
    // telemetry.
    static constexpr const char* kClientEventsPath = "/api/v1/client-events";

    // baseUrl: scheme and host (and port), no trailing slash.
    explicit ApiClient(QString baseUrl);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    const QString& baseUrl() const { return baseUrl_; }
    const std::optional<QString>& token() const { return token_; }
    // Only the sign-in state writes it; nothing while signed out.
    void setToken(std::optional<QString> token) { token_ = std::move(token); }
    const ApiFailureHook& onFailure() const { return onFailure_; }
    void setOnFailure(ApiFailureHook hook) { onFailure_ = std::move(hook); }
    void setOnTokenRefused(TokenRefusedHook hook) { onTokenRefused_ = std::move(hook); }
    // Listeners told after every call the service answered; the key removes
    // one again. They run inside the answered call: keep them short.
    int addAnsweredListener(AnsweredListener listener);
    void removeAnsweredListener(int key);

    QCoro::Task<Json> get(QString path, Milliseconds timeout = kDefaultTimeout);
    // Without a body the request carries none (but still the JSON content type).
    QCoro::Task<Json> post(QString path, std::optional<Json> body = std::nullopt,
                           Milliseconds timeout = kDefaultTimeout);
    QCoro::Task<Json> put(QString path, Json body);
    QCoro::Task<Json> patch(QString path, Json body);
    // DELETE (a keyword in C++, hence the name).
    QCoro::Task<Json> del(QString path);
    // GET of a path whose reply is a JSON list; returns the list.
    QCoro::Task<Json> getList(QString path);
    // Multipart POST with one file part "image"; 60 s until the reply's
    // headers arrive, the body is then read unbounded. Never reported.
    QCoro::Task<Json> uploadFile(QString path, QByteArray bytes, QString fileName);

private:
    struct RawReply;

    QCoro::Task<Json> _request(QByteArray method, QString path, std::optional<Json> body,
                               Milliseconds timeout);
    QCoro::Task<RawReply> _exchange(QByteArray method, QString path,
                                    std::optional<QByteArray> payload, Milliseconds timeout);
    QUrl _resolve(const QString& path) const;
    QNetworkRequest _jsonRequest(const QUrl& url) const;
    void _checkRefused(int status, const std::optional<QString>& sentToken) const;
    void _tellAnswered() const;
    void _reportFailure(const QString& path, const QByteArray& method, const char* failureName,
                        qint64 durationMs, std::optional<int> httpStatus = std::nullopt,
                        std::optional<qint64> timeoutMs = std::nullopt) const;

    // Requests out at once: no more than the network layer opens connections
    // to the service. One that waits for a connection there is failed with
    // another's connection when the service closes that one, though it never
    // went out; here it waits for a turn of its own instead.
    class RequestTurn;
    struct RequestTurns;
    QCoro::Task<RequestTurn> _awaitTurn();
    std::shared_ptr<RequestTurns> turns_;

    QString baseUrl_;
    std::optional<QString> token_;
    ApiFailureHook onFailure_;
    TokenRefusedHook onTokenRefused_;
    std::map<int, AnsweredListener> answered_;
    int nextAnsweredKey_ = 1;
    // Deleted with this client, or by the application at exit if a waiting
    // request keeps the client alive that long.
    QPointer<QNetworkAccessManager> network_;
};

// Turns a reply's bytes into text by its Content-Type charset: JSON without a
// charset as UTF-8, a known charset with it, anything else as Latin-1.
// nullopt when the bytes are malformed for that encoding.
std::optional<QString> decodeReplyText(const QByteArray& bytes, const QByteArray& contentType);

// The one rule that turns a reply into a JSON object or an ApiException.
Json decodeApiReply(int status, const QByteArray& bytes, const QByteArray& contentType);

} // namespace qv
