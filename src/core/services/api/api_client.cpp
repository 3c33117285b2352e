/*
 * Sends the program's service requests over one network object, at most six at a time, and turns
 * replies into JSON or exceptions. The JSON verbs go through _request and _exchange to
 * decodeApiReply; getList shares _exchange but decodes for itself, and uploadFile sends its own
 * form. Each request first waits for a turn in the shared RequestTurns and holds it until its
 * coroutine ends. Hooks for failures, refused tokens and answers are called on the way, and what
 * they throw is swallowed.
 */
#include "core/services/api/api_client.h"

#include "base/async/deferred.h"
#include "base/errors.h"
#include "base/json/json.h"
#include "base/time/time_source.h"
#include "core/services/api/api_exception.h"
#include "core/services/api/application_network.h"
#include "core/services/api/reply_deadline.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QUrl>

#include <deque>
#include <qcoro/qcoronetworkreply.h>

namespace qv {

// A reply read to its end but not yet judged: any status may be in it, and the caller decides what
// counts as an error.
struct ApiClient::RawReply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

namespace {

// ------------------------------------------------------------------ decoding

QByteArray mediaType(const QByteArray& contentType) {
    // "Application/JSON; charset=utf-8" gives "application/json"; an empty header gives an empty
    // type, since split returns at least one piece.
    return contentType.split(';').first().trimmed().toLower();
}

// The first charset parameter wins, lower-cased and without its quotes: text/plain;
// Charset="UTF-8" gives utf-8. Piece 0 is the media type and is skipped, as are pieces with no
// name before the equals sign.
std::optional<QByteArray> charsetOf(const QByteArray& contentType) {
    const QList<QByteArray> pieces = contentType.split(';');
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray p = pieces[i].trimmed();
        const auto eq = p.indexOf('=');
        if (eq <= 0 || p.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray v = p.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v.trimmed().toLower();
    }
    return std::nullopt;
}

// Bytes that are wrong for the encoding give nullopt instead of text with replacement characters,
// so callers can refuse the reply.
std::optional<QString> decodeWith(QStringConverter::Encoding encoding, const QByteArray& bytes) {
    QStringDecoder decoder(encoding);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString latin1(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

// ------------------------------------------------------------------ replies

// Did a status line arrive and the whole body with it? Errors of the network
// layer (a cut transfer, our own abort) mean no usable reply even after headers.
bool hasWholeReply(QNetworkReply* reply) {
    // A 404 also sets an error, but one above UnknownNetworkError, so together with its status it
    // counts as a whole reply. A connection cut halfway through the body falls inside the range
    // and does not, though its status is known.
    const auto error = reply->error();
    if (error == QNetworkReply::NoError)
        return true;
    const bool networkLayer = error >= QNetworkReply::ConnectionRefusedError &&
                              error <= QNetworkReply::UnknownNetworkError;
    return !networkLayer && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// Throws the time-out or transport error of a reply without a usable answer.
[[noreturn]] void throwTransport(QNetworkReply* reply, bool timedOut, int timeoutMs) {
    if (timedOut)
        throw TimeoutError(QStringLiteral("Service request timed out after %1 ms").arg(timeoutMs));
    throw NetworkError(QStringLiteral("Service request failed: %1").arg(reply->errorString()));
}

using ReplyPtr = OwnedReply;

// The connection closed with no status line. The network layer fails a
// request this way too when it had just handed it to a connection of another
// request's that the service closed, though it never went out.
bool closedBeforeAnswer(QNetworkReply* reply) {
    return reply->error() == QNetworkReply::RemoteHostClosedError &&
           !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// Asking again changes nothing on the service.
bool asksAgainSafely(const QByteArray& method) {
    // POST, PATCH and DELETE are left out and go once: the service may have acted on the first
    // send before the connection closed.
    return method == "GET" || method == "HEAD" || method == "PUT";
}

// Sends of a request that may go again, in its own time.
constexpr int kSafeSends = 3;

int msCount(std::chrono::milliseconds ms) {
    return int(ms.count());
}

// Quotes a file name for a Content-Disposition parameter the way browsers do,
// so that a name cannot break out of its part.
QByteArray dispositionFileName(const QString& fileName) {
    // For example a"b.png becomes a%22b.png. A bare quote would end the parameter, and a line
    // break would end the header line.
    QByteArray out = fileName.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

} // namespace

// Picks the decoding from the header. nullopt means the bytes do not fit the charset; the Latin-1
// branches cannot fail, since each byte is a character there.
std::optional<QString> decodeReplyText(const QByteArray& bytes, const QByteArray& contentType) {
    const auto charset = charsetOf(contentType);
    if (!charset) {
        if (mediaType(contentType) == "application/json")
            return decodeWith(QStringConverter::Utf8, bytes);
        return latin1(bytes);
    }
    // Checked by hand because Latin-1 would accept bytes above 0x7F, which ASCII does not have.
    if (*charset == "us-ascii" || *charset == "ascii") {
        for (char c : bytes)
            if (static_cast<unsigned char>(c) > 0x7F)
                return std::nullopt;
        return latin1(bytes);
    }
    // An unknown charset name falls back to Latin-1. System does too, as its meaning would change
    // from machine to machine.
    const auto encoding = QStringConverter::encodingForName(charset->constData());
    if (!encoding || *encoding == QStringConverter::System)
        return latin1(bytes);
    return decodeWith(*encoding, bytes);
}

// Returns an object for a 2xx status and throws ApiException for the rest. Text that cannot be
// decoded or parsed throws under any status, with the raw text as the exception's data.
Json decodeApiReply(int status, const QByteArray& bytes, const QByteArray& contentType) {
    const std::optional<QString> text = decodeReplyText(bytes, contentType);
    if (!text)
        throw ApiException(status, QStringLiteral("Invalid JSON response"), toStd(latin1(bytes)));
    // An empty body stands for an empty object, so a 204 without content returns {} and a bare 500
    // still gets its "HTTP 500" message.
    Json decoded = Json::object();
    if (!text->isEmpty()) {
        auto parsed = tryParseJson(text->toUtf8());
        if (!parsed)
            throw ApiException(status, QStringLiteral("Invalid JSON response"), toStd(*text));
        decoded = std::move(*parsed);
    }
    if (status >= 200 && status <= 299) {
        if (decoded.is_object())
            return decoded;
        // Callers can rely on an object: a body of [1,2] comes back as {"data":[1,2]}.
        return Json{{"data", std::move(decoded)}};
    }
    // The body's own message is preferred: a 404 with {"message":"Gone"} reports "Gone", and one
    // with a missing or null message reports "HTTP 404". A message that is not a string is shown
    // as its JSON text.
    QString message = QStringLiteral("HTTP %1").arg(status);
    if (decoded.is_object()) {
        const auto it = decoded.find("message");
        if (it != decoded.end() && !it->is_null())
            message = it->is_string() ? fromStd(it->get<std::string>())
                                      : QString::fromUtf8(dumpJson(*it));
    }
    throw ApiException(status, message, std::move(decoded));
}

// ------------------------------------------------------------------ client

// What the network layer opens to one host over HTTP/1.1.
constexpr int kConnectionsPerHost = 6;

// Shared between the client and its turns, so a turn that ends after the client still has
// something to give back to. Requests wait only while free is 0.
struct ApiClient::RequestTurns {
    int free = kConnectionsPerHost;
    std::deque<std::shared_ptr<Deferred<void>>> waiting;
    // The client is gone: nobody waiting is resumed into it.
    bool closed = false;
};

// A request's turn, given on to the next waiting one when it ends.
class ApiClient::RequestTurn {
public:
    explicit RequestTurn(std::shared_ptr<RequestTurns> turns) : turns_(std::move(turns)) {}
    // The source is left without turns, so its destructor gives nothing back and one turn is not
    // returned twice.
    RequestTurn(RequestTurn&& other) noexcept : turns_(std::exchange(other.turns_, nullptr)) {}
    RequestTurn& operator=(RequestTurn&&) = delete;
    RequestTurn(const RequestTurn&) = delete;
    RequestTurn& operator=(const RequestTurn&) = delete;
    ~RequestTurn() {
        if (!turns_)
            return;
        // With somebody waiting, free is not raised: the place passes straight to the longest
        // waiter, and a new request cannot slip in between.
        if (turns_->waiting.empty()) {
            ++turns_->free;
            return;
        }
        // Resumed on a later turn of the loop, not inside the frame that
        // ends this one.
        auto next = std::move(turns_->waiting.front());
        turns_->waiting.pop_front();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [turns = turns_, next] {
                // Asked when the queued call runs, not when it is posted, because the client may
                // be destroyed in between.
                if (!turns->closed)
                    next->resolve();
            },
            Qt::QueuedConnection);
    }

private:
    std::shared_ptr<RequestTurns> turns_;
};

// Takes a free place at once or joins the end of the queue. The shared state is held in a local,
// so nothing is read through the client after the wait.
QCoro::Task<ApiClient::RequestTurn> ApiClient::_awaitTurn() {
    const auto turns = turns_;
    if (turns->free > 0) {
        --turns->free;
        co_return RequestTurn(turns);
    }
    auto mine = std::make_shared<Deferred<void>>();
    turns->waiting.push_back(mine);
    co_await *mine;
    // free is not lowered here: the turn that ended handed over its place already counted.
    co_return RequestTurn(turns);
}

ApiClient::ApiClient(QString baseUrl)
    : turns_(std::make_shared<RequestTurns>()), baseUrl_(std::move(baseUrl)),
      network_(createApplicationNetwork()) {}

ApiClient::~ApiClient() {
    // Set before the network goes, so turns that end from here on wake no waiting request.
    turns_->closed = true;
    delete network_.data();
}

QCoro::Task<Json> ApiClient::get(QString path, Milliseconds timeout) {
    return _request("GET", std::move(path), std::nullopt, timeout);
}

QCoro::Task<Json> ApiClient::post(QString path, std::optional<Json> body, Milliseconds timeout) {
    return _request("POST", std::move(path), std::move(body), timeout);
}

QCoro::Task<Json> ApiClient::put(QString path, Json body) {
    return _request("PUT", std::move(path), std::move(body), kDefaultTimeout);
}

QCoro::Task<Json> ApiClient::patch(QString path, Json body) {
    return _request("PATCH", std::move(path), std::move(body), kDefaultTimeout);
}

QCoro::Task<Json> ApiClient::del(QString path) {
    return _request("DELETE", std::move(path), std::nullopt, kDefaultTimeout);
}

QUrl ApiClient::_resolve(const QString& path) const {
    // A path or an id pasted into it must never steer the token to another
    // host: only paths under the base URL's own origin are sent.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")))
        throw ArgumentError(QStringLiteral("Refused service path \"%1\"").arg(path));
    // The joined address is parsed and compared part by part, since the text test above cannot see
    // what the parser makes of it. An unnamed port is -1 on both sides and so matches.
    const QUrl base(baseUrl_);
    const QUrl url(baseUrl_ + path);
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() ||
        url.port() != base.port() || !url.userInfo().isEmpty())
        throw ArgumentError(QStringLiteral("Refused service path \"%1\"").arg(path));
    return url;
}

QNetworkRequest ApiClient::_jsonRequest(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    if (token_)
        request.setRawHeader("Authorization", "Bearer " + token_->toUtf8());
    // Redirects may not leave the service's origin (the token goes along).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

// Returns whatever status the service gave, 404 and 500 included; it throws only when there is no
// usable reply. One clock, started here, covers the wait for a turn and all the sends.
QCoro::Task<ApiClient::RawReply> ApiClient::_exchange(QByteArray method, QString path,
                                                      std::optional<QByteArray> payload,
                                                      Milliseconds timeout) {
    const qint64 started = nowMs();
    // Taken in the same step as the request's header, before the first wait, so it names the token
    // really sent even if token_ changes meanwhile. A refused path throws here too, before it
    // costs a turn.
    const std::optional<QString> sentToken = token_;
    const QNetworkRequest request = _jsonRequest(_resolve(path));
    // Held to the end of the coroutine, resends included. Declared before the reply, it is
    // destroyed after it, so the next request starts once this reply is released.
    const RequestTurn turn = co_await _awaitTurn();
    std::optional<ReplyPtr> sent;
    bool timedOut = false;
    for (int send = 1;; ++send) {
        // What the wait and earlier sends have left: of a 10000 ms timeout, 4000 ms in the queue
        // leave 6000 ms for the first send.
        const qint64 left = timeout.count() - (nowMs() - started);
        // The time ran out in the queue. Nothing was sent, so no reply exists to take an error
        // from and the time-out is raised directly.
        if (left <= 0 && !sent) {
            _reportFailure(path, method, "http_timeout", timeout.count(), std::nullopt,
                           timeout.count());
            throw TimeoutError(
                QStringLiteral("Service request timed out after %1 ms").arg(timeout.count()));
        }
        // Looked at after each wait, because the network object can go while the coroutine is
        // suspended.
        if (!network_)
            throw NetworkError(
                QStringLiteral("Service request failed: the application is closing"));
        sent.emplace(network_->sendCustomRequest(request, method, payload.value_or(QByteArray())));
        timedOut = co_await awaitReplyWithin(sent->get(), int(left));
        // Another send needs all of this: no time-out, fewer than three sends, a repeatable
        // method, a close without a status, and time left. Otherwise the last reply is judged
        // below, whatever it holds.
        if (timedOut || send == kSafeSends || !asksAgainSafely(method) ||
            !closedBeforeAnswer(sent->get()) || nowMs() - started >= timeout.count())
            break;
    }
    const ReplyPtr& reply = *sent;
    if (!hasWholeReply(reply.get())) {
        // A time-out reports the full limit as its duration; other failures report the time
        // measured.
        if (timedOut)
            _reportFailure(path, method, "http_timeout", timeout.count(), std::nullopt,
                           timeout.count());
        else
            _reportFailure(path, method, "http_network_error", nowMs() - started);
        throwTransport(reply.get(), timedOut, msCount(timeout));
    }
    RawReply raw;
    raw.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    raw.body = reply->readAll();
    raw.contentType = reply->rawHeader("Content-Type");
    // Only reported here, not thrown: the reply goes on to the caller, whose decoding raises the
    // ApiException.
    if (raw.status >= 500)
        _reportFailure(path, method, "http_5xx", nowMs() - started, raw.status);
    _checkRefused(raw.status, sentToken);
    // Any answer below 500 shows that the service is reachable, so a 401 or 404 counts too. A
    // reply without a status attribute reads as 0 and does not.
    if (raw.status > 0 && raw.status < 500)
        _tellAnswered();
    co_return raw;
}

QCoro::Task<Json> ApiClient::_request(QByteArray method, QString path, std::optional<Json> body,
                                      Milliseconds timeout) {
    std::optional<QByteArray> payload;
    if (body)
        payload = dumpJson(*body);
    const RawReply raw = co_await _exchange(method, path, std::move(payload), timeout);
    co_return decodeApiReply(raw.status, raw.body, raw.contentType);
}

// Decodes for itself because decodeApiReply would wrap an array in a "data" object, while callers
// here want the array.
QCoro::Task<Json> ApiClient::getList(QString path) {
    const RawReply raw = co_await _exchange("GET", path, std::nullopt, kDefaultTimeout);
    const std::optional<QString> text = decodeReplyText(raw.body, raw.contentType);
    // Kept for the exceptions even when the declared charset does not fit; Latin-1 can show any
    // bytes.
    const QString rawText = text.value_or(latin1(raw.body));
    // The status is judged before the text, so a 500 with an unreadable body is still reported as
    // HTTP 500 and not as a format error.
    if (raw.status < 200 || raw.status > 299)
        throw ApiException(raw.status, QStringLiteral("HTTP %1").arg(raw.status), toStd(rawText));
    if (!text)
        throw FormatError(QStringLiteral("Reply is not valid text in its declared charset"));
    Json decoded = parseJson(text->toUtf8());
    if (!decoded.is_array())
        throw ApiException(raw.status,
                           QStringLiteral("Expected JSON array, got ") +
                               QString::fromLatin1(decoded.type_name()),
                           toStd(rawText));
    co_return decoded;
}

// Goes out once, outside _exchange: no resend, no failure report and no call of the answered
// listeners. A 401 still reaches the token hook. The upload's time limit starts at the send, after
// the wait for a turn.
QCoro::Task<Json> ApiClient::uploadFile(QString path, QByteArray bytes, QString fileName) {
    QNetworkRequest request(_resolve(path));
    const std::optional<QString> sentToken = token_;
    request.setRawHeader("Accept", "application/json");
    if (token_)
        request.setRawHeader("Authorization", "Bearer " + token_->toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);

    const RequestTurn turn = co_await _awaitTurn();
    // Tested before the form is allocated, so that throwing here leaves nothing to free.
    if (!network_)
        throw NetworkError(QStringLiteral("Service request failed: the application is closing"));
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file;
    file.setRawHeader("Content-Disposition", "form-data; name=\"image\"; filename=\"" +
                                                 dispositionFileName(fileName) + "\"");
    file.setRawHeader("Content-Type", "application/octet-stream");
    file.setBody(bytes);
    multipart->append(file);

    ReplyPtr reply(network_->post(request, multipart));
    // The network layer reads the form while it sends, so the form must live as long as the reply;
    // as its child it is freed with it.
    multipart->setParent(reply.get());
    const bool timedOut = co_await awaitReplyWithin(reply.get(), msCount(kUploadTimeout), true);
    if (!hasWholeReply(reply.get()))
        throwTransport(reply.get(), timedOut, msCount(kUploadTimeout));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    _checkRefused(status, sentToken);
    co_return decodeApiReply(status, reply->readAll(), reply->rawHeader("Content-Type"));
}

// Keys count upwards, so the key of a removed listener is not handed to a later one.
int ApiClient::addAnsweredListener(AnsweredListener listener) {
    const int key = nextAnsweredKey_++;
    answered_[key] = std::move(listener);
    return key;
}

void ApiClient::removeAnsweredListener(int key) {
    answered_.erase(key);
}

// Because the round runs over the copy, a listener removed by an earlier one is still called this
// once. One that throws does not keep the others from their call.
void ApiClient::_tellAnswered() const {
    // A copy: a listener may remove itself.
    const auto listeners = answered_;
    for (const auto& [key, listener] : listeners) {
        try {
            listener();
        } catch (...) {
            // A failing listener must never disturb the call.
        }
    }
}

// The hook gets the token that was sent, not the current one, so it can tell a refusal of an older
// token from one of the token now in use. Requests sent without a token are passed over.
void ApiClient::_checkRefused(int status, const std::optional<QString>& sentToken) const {
    // Only 401 says the token is worthless: 403 refuses one action to a
    // token that is still good (a page of the staff, for instance).
    if (status != 401 || !sentToken || !onTokenRefused_)
        return;
    try {
        onTokenRefused_(*sentToken);
    } catch (...) {
        // A failing hook must never disturb the call.
    }
}

void ApiClient::_reportFailure(const QString& path, const QByteArray& method,
                               const char* failureName, qint64 durationMs,
                               std::optional<int> httpStatus,
                               std::optional<qint64> timeoutMs) const {
    // Failures of the client-events path are left out: a hook that sends its reports there would
    // otherwise report its own failures over and over.
    if (path.contains(QLatin1String(kClientEventsPath)) || !onFailure_)
        return;
    try {
        onFailure_(ApiFailure{path, QString::fromLatin1(method), QString::fromLatin1(failureName),
                              durationMs, httpStatus, timeoutMs});
    } catch (...) {
        // A failing hook must never disturb the call.
    }
}

} // namespace qv
