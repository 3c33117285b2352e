/*
 * Keeps one WebSocket to a Pusher-protocol server and spreads its frames over one stream per
 * channel. subscribe() records the channel as wanted and opens the socket if needed; the handshake
 * frame then sets the socket id, starts the heartbeat and asks for each wanted channel to be
 * authorised and subscribed. A lost socket clears the id and the confirmed channels but keeps the
 * wanted ones and their streams, so the next handshake restores them. close() is final: it ends
 * the streams, stops the timers and rejects those waiting for a connection.
 */
#include "core/services/realtime/reverb_client.h"

#include "base/async/deferred.h"
#include "base/async/settle_later.h"
#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "core/services/realtime/reverb_frame.h"

#include <QPointer>
#include <QWebSocket>

namespace qv {

// ---------------------------------------------------------------- stream

RealtimeStream::RealtimeStream(QString channel) : channel_(std::move(channel)) {}

// Either callback may be empty. Both are bound to the context object, so they stop when it is
// destroyed.
void RealtimeStream::listen(QObject* context, std::function<void(const RealtimeEvent&)> onEvent,
                            std::function<void()> onDone) {
    if (onEvent)
        connect(this, &RealtimeStream::received, context, std::move(onEvent));
    if (!onDone)
        return;
    // The done signal has already gone out, so a late listener gets its own queued call. While
    // closing_ is set but done_ is not, the signal is still to come and the plain connection
    // catches it.
    if (done_)
        QMetaObject::invokeMethod(context, std::move(onDone), Qt::QueuedConnection);
    else
        connect(this, &RealtimeStream::done, context, std::move(onDone));
}

// Delivery goes through the event loop so that no listener runs inside the
// socket's message handler; the queued call keeps the stream alive, so the end
// reaches listeners even after the client forgot the stream.
void RealtimeStream::add(RealtimeEvent event) {
    // Nothing is accepted after close(), while events queued before it are still delivered ahead
    // of the end: add, close, add gives one event and then done.
    if (closing_)
        return;
    QMetaObject::invokeMethod(
        this,
        [self = shared_from_this(), event = std::move(event)] {
            if (!self->done_)
                Q_EMIT self->received(event);
        },
        Qt::QueuedConnection);
}

void RealtimeStream::close() {
    if (closing_)
        return;
    // Two flags are needed: closing_ shuts the entrance at once, and done_ turns true only when
    // the queued end runs, behind the events already waiting.
    closing_ = true;
    QMetaObject::invokeMethod(
        this,
        [self = shared_from_this()] {
            self->done_ = true;
            Q_EMIT self->done();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- client

struct ReverbClient::PendingConnection {
    // Shared by the callers of connect() that wait for the same handshake. A failed attempt does
    // not reject it; it stays open across reconnects until a handshake resolves it or close()
    // rejects it.
    Deferred<void> established;
};

namespace {

// Takes the deferred by value so that the coroutine frame has its own copy when the client drops
// pending_.
QCoro::Task<> awaitEstablished(Deferred<void> established) {
    co_await established;
}

} // namespace

ReverbClient::ReverbClient(QString host, int port, QString scheme, QString key,
                           ChannelAuthorizer authorizer, AbnormalCloseCallback onAbnormalClose,
                           QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port), scheme_(std::move(scheme)),
      key_(std::move(key)), authorizer_(std::move(authorizer)),
      onAbnormalClose_(std::move(onAbnormalClose)) {}

ReverbClient::~ReverbClient() {
    close();
}

QUrl ReverbClient::url() const {
    const bool secure = scheme_ == QLatin1String("https");
    const bool defaultPort =
        (secure && port_ == 443) || (scheme_ == QLatin1String("http") && port_ == 80);
    QString text =
        (secure ? QStringLiteral("wss") : QStringLiteral("ws")) + QStringLiteral("://") + host_;
    if (!defaultPort)
        text += QLatin1Char(':') + QString::number(port_);
    text += QStringLiteral("/app/") + key_ + QStringLiteral("?protocol=7&client=") +
            QLatin1String(kClientName) + QStringLiteral("&version=1.0");
    return QUrl(text, QUrl::StrictMode);
}

int ReverbClient::announcedActivityTimeoutMs(const Json& data, int currentMs) {
    const auto timeout = jsonNumber(data, "activity_timeout");
    // Written as a negated comparison so that a NaN fails it as well; a missing or too small value
    // keeps the current timeout.
    if (!timeout || !(*timeout >= kMinActivityTimeoutS))
        return currentMs;
    // The announced value is in seconds, the result in milliseconds: 30 becomes 30000 when the
    // limits allow it.
    return boundedIntervalMs(*timeout * 1000.0, kMinActivityTimeoutS * 1000,
                             kMaxActivityTimeoutS * 1000);
}

int ReverbClient::reconnectDelayMs(int attempt) {
    if (attempt < 1)
        attempt = 1;
    // Doubles over the first three attempts, 1000, 2000 and 4000 ms; from the fourth on the fixed
    // late delay applies.
    if (attempt <= 3)
        return 1000 << (attempt - 1);
    return kLateReconnectDelayMs;
}

// A plain function, not a coroutine: the StateError of a closed client is thrown at the call
// itself, and the socket is opened before the returned task is awaited.
QCoro::Task<> ReverbClient::connect() {
    if (closed_)
        throw StateError(kClosedMessage);
    if (socket_ && socketId_) {
        Deferred<void> done;
        done.resolve();
        return awaitEstablished(done);
    }
    // A finished deferred belongs to an earlier connection and would let new callers through at
    // once, so a fresh one is made for the coming handshake.
    if (!pending_ || pending_->established.isDone())
        pending_ = std::make_shared<PendingConnection>();
    auto established = pending_->established;
    if (!socket_) {
        // An attempt now replaces a scheduled one, so that two sockets never
        // race for the same client.
        if (reconnectTimer_)
            reconnectTimer_->stop();
        _openWebSocket();
    }
    return awaitEstablished(established);
}

std::shared_ptr<RealtimeStream> ReverbClient::subscribe(const QString& channel) {
    if (closed_)
        throw StateError(kClosedMessage);
    // Recorded before any connecting, since the handshake subscribes what is in wanted_. The list
    // holds a channel once, however often it is asked for.
    if (!wanted_.contains(channel))
        wanted_.append(channel);
    if (auto it = streams_.find(channel); it != streams_.end())
        return it->second;
    auto stream = std::make_shared<RealtimeStream>(channel);
    streams_.emplace(channel, stream);
    // Without a finished handshake there is no socket id to authorise with, so connecting is
    // enough here and the handshake sends the subscription. The stream is returned before the
    // server has confirmed anything.
    if (!socketId_ || !socket_)
        spawn(connect(), [](std::exception_ptr) {});
    else
        _sendSubscribe(channel);
    return stream;
}

// Only waits; the channel has to be requested through subscribe(). A disconnect during the wait
// does not end it, because a reconnect can still bring the confirmation. After close() the changed
// signal is cut, so the time limit ends the wait.
QCoro::Task<> ReverbClient::whenSubscribed(QString channel) {
    if (isSubscribed(channel))
        co_return;
    Deferred<void> confirmed;
    // The timer lives in this frame: it fails the wait even if the client goes.
    auto limit = std::make_unique<Timer>();
    limit->setSingleShot(true);
    QObject::connect(limit.get(), &Timer::timeout, [confirmed, channel]() mutable {
        confirmed.reject(std::make_exception_ptr(
            TimeoutError(QStringLiteral("whenSubscribed(") + channel + QLatin1Char(')'))));
    });
    const QMetaObject::Connection listening =
        QObject::connect(this, &ReverbClient::changed, this, [this, confirmed, channel]() mutable {
            // Not inside the socket's message: the waiter may end the client.
            if (isSubscribed(channel))
                resolveLater(confirmed);
        });
    limit->start(kWhenSubscribedTimeoutMs);
    std::exception_ptr failure;
    try {
        co_await confirmed;
    } catch (...) {
        failure = std::current_exception();
    }
    // Uses the connection handle and not the client, which may have been destroyed during the
    // wait. The failure is held back until here so that the listener is removed on both ways out.
    QObject::disconnect(listening);
    if (failure)
        std::rethrow_exception(failure);
}

// A wrong name is the caller's error and throws; a channel not yet confirmed, or lost in a
// disconnect, drops the event silently, without queueing it.
void ReverbClient::emitEvent(const QString& channel, const QString& event, const Json& data) {
    if (!event.startsWith(QLatin1String("client-")))
        throw ArgumentError("Client event name must start with \"client-\"");
    if (!isSubscribed(channel))
        return;
    _send({{"event", toStd(event)}, {"channel", toStd(channel)}, {"data", data}});
}

void ReverbClient::close() {
    if (closed_)
        return;
    // Set before the teardown so that whatever it triggers finds the client closed and neither
    // reconnects nor closes a second time.
    closed_ = true;
    if (reconnectTimer_) {
        reconnectTimer_->stop();
        reconnectTimer_->deleteLater();
        reconnectTimer_ = nullptr;
    }
    _stopHeartbeat();
    const auto streams = std::exchange(streams_, {});
    for (const auto& [channel, stream] : streams)
        stream->close();
    wanted_.clear();
    subscribed_.clear();
    if (QWebSocket* socket = std::exchange(socket_, nullptr)) {
        // Cut off before closing, so that the socket's own disconnected signal is not taken for an
        // abnormal close.
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    socketId_.reset();
    // Nobody may listen to a closed client; waiters of a connection learn
    // that it will never come.
    QObject::disconnect(this, &ReverbClient::changed, nullptr, nullptr);
    // Rejected on a later turn, so that a waiter does not resume in the middle of this teardown.
    if (auto pending = std::exchange(pending_, nullptr))
        rejectLater(pending->established, std::make_exception_ptr(StateError(kClosedMessage)));
}

// ---------------------------------------------------------------- socket

void ReverbClient::_openWebSocket() {
    const QUrl target = url();
    debugPrint(QStringLiteral("Reverb connect → ") + target.toString());
    // Strict parsing leaves a malformed address invalid. No socket exists in this case, so no
    // signal would follow and the next attempt has to be scheduled here.
    if (!target.isValid() || target.host().isEmpty()) {
        _report(report_codes::kWsOpen,
                std::make_exception_ptr(
                    NetworkError(QStringLiteral("invalid realtime URL: ") + target.errorString())),
                QStringLiteral("Reverb WebSocket connect"));
        _scheduleReconnect();
        return;
    }
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Set before the handlers are connected and the socket is opened, because they ignore signals
    // from a socket that is not the current one.
    socket_ = socket;
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, &ReverbClient::_onMessage);
    QObject::connect(socket, &QWebSocket::disconnected, this,
                     [this, socket] { _onSocketDone(socket); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, socket](QAbstractSocket::SocketError) { _onSocketError(socket); });
    socket->open(target);
}

void ReverbClient::_onSocketError(QWebSocket* socket) {
    if (socket != socket_)
        return;
    // Read before the release, which aborts the socket and gives it up for deletion.
    const QString error = socket->errorString();
    debugPrint(QStringLiteral("Reverb WS error: ") + error);
    // Listening stops at the first error: the end that follows is not a
    // second disconnect.
    _releaseSocket();
    _fireAbnormalClose(QStringLiteral("onError: ") + error);
    _onDisconnected();
}

// Reached when the connection ends without a prior error signal; after an error or close() the
// handlers are already disconnected.
void ReverbClient::_onSocketDone(QWebSocket* socket) {
    if (socket != socket_)
        return;
    debugPrint(QStringLiteral("Reverb WS closed"));
    _releaseSocket();
    _fireAbnormalClose(QStringLiteral("onDone"));
    _onDisconnected();
}

void ReverbClient::_fireAbnormalClose(const QString& reason) {
    if (closed_ || !onAbnormalClose_)
        return;
    // An exception from the callback is reported and goes no further, so the caller still reaches
    // _onDisconnected() and the reconnect.
    try {
        onAbnormalClose_(reason);
    } catch (...) {
        _report(report_codes::kWsAbnormalCloseCallback, std::current_exception(),
                QStringLiteral("onAbnormalClose callback threw"));
    }
}

void ReverbClient::_releaseSocket() {
    if (QWebSocket* socket = std::exchange(socket_, nullptr)) {
        socket->disconnect(this);
        socket->abort();
        // Deletion waits for the event loop because this can run inside one of the socket's own
        // signals.
        socket->deleteLater();
    }
}

// Returns to the unconnected state but leaves wanted_ and streams_ alone, which lets listeners
// keep their streams across a reconnect.
void ReverbClient::_onDisconnected() {
    socketId_.reset();
    _releaseSocket();
    subscribed_.clear();
    _stopHeartbeat();
    Q_EMIT changed();
    // Tested after the signal, since a listener of changed may have closed the client.
    if (!closed_)
        _scheduleReconnect();
}

void ReverbClient::_scheduleReconnect() {
    if (closed_)
        return;
    if (!reconnectTimer_) {
        reconnectTimer_ = new Timer(this);
        reconnectTimer_->setSingleShot(true);
        QObject::connect(reconnectTimer_, &Timer::timeout, this, [this] {
            // A caller's connect may have opened a socket meanwhile.
            if (closed_ || socket_)
                return;
            if (!pending_ || pending_->established.isDone())
                pending_ = std::make_shared<PendingConnection>();
            _openWebSocket();
        });
    }
    reconnectTimer_->stop();
    // Counted when an attempt is scheduled and set back to 0 only by a handshake. After a working
    // connection the first retry therefore waits 1 s, and the next ones 2 s and 4 s if they fail.
    ++reconnectAttempts_;
    reconnectTimer_->start(reconnectDelayMs(reconnectAttempts_));
}

// ---------------------------------------------------------------- frames

void ReverbClient::_onMessage(const QString& text) {
    // Any frame counts as activity, whatever it holds.
    lastReceivedMs_ = nowMs();
    // Frames that cannot be parsed or carry no event are dropped, though they have already counted
    // as activity.
    const auto frame = parseReverbFrame(text.toUtf8());
    if (!frame || !frame->event)
        return;
    const auto& event = frame->event;
    const auto& channel = frame->channel;
    const Json& data = frame->data;

    if (*event == QLatin1String("pusher:connection_established")) {
        socketId_ = jsonString(data, "socket_id").value_or(QString());
        activityTimeoutMs_ = announcedActivityTimeoutMs(data, activityTimeoutMs_);
        debugPrint(QStringLiteral("Reverb connected: socket=") + *socketId_ +
                   QStringLiteral(" · activity_timeout=") +
                   QString::number(activityTimeoutMs_ / 1000) + QStringLiteral("s"));
        // Reset here and not when the socket opens, so a server that accepts connections but never
        // completes the handshake still meets growing delays.
        reconnectAttempts_ = 0;
        // Comes after the timeout is updated, because the timer interval is derived from it.
        _startHeartbeat();
        // Subscribing first means a waiter that subscribes while being resumed
        // is not subscribed twice.
        const QStringList wanted = wanted_;
        for (const auto& name : wanted)
            _sendSubscribe(name);
        // Its waiters resume on a later turn: one may end the client, and with
        // it the socket whose message this is.
        if (pending_)
            resolveLater(pending_->established);
        Q_EMIT changed();
    } else if (*event == QLatin1String("pusher:ping")) {
        _send({{"event", "pusher:pong"}, {"data", "{}"}});
    } else if (*event == QLatin1String("pusher:pong")) {
        // Counted as activity above.
    } else if (*event == QLatin1String("pusher:error")) {
        debugPrint(QStringLiteral("Reverb error: ") + QString::fromUtf8(dumpJson(data)));
    } else if (*event == QLatin1String("pusher_internal:subscription_succeeded")) {
        if (!channel)
            return;
        // This confirmation is what makes a channel subscribed; sending the subscribe frame alone
        // does not.
        subscribed_.insert(*channel);
        debugPrint(QStringLiteral("Reverb subscribed → ") + *channel);
        Q_EMIT changed();
    } else if (*event == QLatin1String("pusher_internal:subscription_error")) {
        debugPrint(QStringLiteral("Reverb subscription_error → ") + channel.value_or(QString()) +
                   QStringLiteral(": ") + QString::fromUtf8(dumpJson(data)));
    } else if (channel) {
        // An event for a channel without a stream is dropped.
        if (auto it = streams_.find(*channel); it != streams_.end())
            it->second->add(RealtimeEvent{*event, data});
    }
}

// Failures to write do not reach the caller: they are thrown inside the try only to share one
// reporting path. Without a socket the frame is dropped without a report.
void ReverbClient::_send(const Json& frame) {
    if (!socket_)
        return;
    try {
        if (socket_->state() != QAbstractSocket::ConnectedState)
            throw NetworkError(QStringLiteral("realtime socket is not open"));
        const QString text = QString::fromUtf8(dumpJson(frame));
        if (socket_->sendTextMessage(text) <= 0)
            throw NetworkError(QStringLiteral("realtime socket refused the frame: ") +
                               socket_->errorString());
    } catch (...) {
        _report(report_codes::kWsWrite, std::current_exception(),
                QStringLiteral("Reverb send to sink"));
    }
}

void ReverbClient::_sendSubscribe(const QString& channel) {
    if (!socketId_)
        return;
    spawn(_subscribeWithAuth(channel, *socketId_));
}

// The parameters are values so that they outlive the caller during the wait. Once the client is
// gone, both an answer and a failure are discarded, and no member is touched.
QCoro::Task<> ReverbClient::_subscribeWithAuth(QString channel, QString socketId) {
    QPointer<ReverbClient> self(this);
    // A copy in this frame: the client (and its authoriser) may go while the
    // service answers.
    ChannelAuthorizer authorizer = authorizer_;
    try {
        const QString auth = co_await authorizer(socketId, channel);
        if (self)
            _onAuthorised(channel, socketId, auth);
    } catch (...) {
        if (self)
            _onAuthoriseFailed(channel, std::current_exception());
    }
}

void ReverbClient::_onAuthorised(const QString& channel, const QString& socketId,
                                 const QString& auth) {
    // The answer belongs to the socket it was asked for; after a reconnect the
    // new socket asks again.
    if (closed_ || socketId_ != socketId)
        return;
    try {
        _send({{"event", "pusher:subscribe"},
               {"data", {{"auth", toStd(auth)}, {"channel", toStd(channel)}}}});
    } catch (...) {
        _onAuthoriseFailed(channel, std::current_exception());
    }
}

// The channel is not asked for again on this socket, but it stays in wanted_, so the next
// handshake tries once more.
void ReverbClient::_onAuthoriseFailed(const QString& channel, std::exception_ptr error) {
    _report(report_codes::kWsChannelAuth, std::move(error),
            QStringLiteral("Reverb subscribe auth for ") + channel);
}

// ---------------------------------------------------------------- heartbeat

void ReverbClient::_startHeartbeat() {
    _stopHeartbeat();
    heartbeatTimer_ = new Timer(this);
    QObject::connect(heartbeatTimer_, &Timer::timeout, this, &ReverbClient::_heartbeatTick);
    // Ticks at 0.9 of the timeout, and the factor 900 turns the limits from seconds into 0.9 of
    // their milliseconds. A timeout of 30 s, if within the limits, gives a tick each 27 s, and a
    // ping goes out when at least 24 s have passed in silence.
    heartbeatTimer_->start(boundedIntervalMs(activityTimeoutMs_ * 0.9, kMinActivityTimeoutS * 900,
                                             kMaxActivityTimeoutS * 900));
}

void ReverbClient::_stopHeartbeat() {
    if (Timer* timer = std::exchange(heartbeatTimer_, nullptr)) {
        timer->stop();
        // Deferred so that the timer stays valid if this is reached from its own timeout signal.
        timer->deleteLater();
    }
}

void ReverbClient::_heartbeatTick() {
    if (!socket_ || closed_)
        return;
    // At least 0.8 of the activity timeout without any frame.
    if ((nowMs() - lastReceivedMs_) * 10 >= qint64(activityTimeoutMs_) * 8)
        _send({{"event", "pusher:ping"}, {"data", "{}"}});
}

void ReverbClient::_report(const char* code, std::exception_ptr error, const QString& context) {
    // Started without waiting, so reporting does not hold up the socket handling that calls it.
    spawn(AppErrorHandler::report(QString::fromLatin1(code), std::move(error), context));
}

} // namespace qv

#include "moc_reverb_client.cpp"
