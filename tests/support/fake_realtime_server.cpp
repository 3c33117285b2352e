/*
 * Plays the server side of a Pusher-style websocket connection inside the test process. A new
 * socket becomes a Connection in open_, its incoming text is recorded and then dispatched by event
 * name to the subscribe and client-event handlers, and replies and published events go back out as
 * recorded frames. Channel membership lives in each Connection, so a broadcast is a walk over
 * open_. A connection leaves that list only through forget, whether the client hung up or the test
 * dropped it. The signing function is shared by the HTTP auth route and the subscription check,
 * which is why a signature from one is accepted by the other.
 */
#include "support/fake_realtime_server.h"

#include "support/fake_service.h"
#include "support/test_util.h"

#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

namespace qv::test {

// ---------------------------------------------------------------- frames

QString RealtimeFrame::event() const {
    return json ? jsonString(*json, "event").value_or(QString()) : QString();
}

QString RealtimeFrame::channel() const {
    return json ? jsonString(*json, "channel").value_or(QString()) : QString();
}

Json RealtimeFrame::data() const {
    // A frame that is not an object, or has no data, gives JSON null, because at() would throw on
    // a missing key.
    if (!json || !json->is_object() || !json->contains("data"))
        return nullptr;
    return json->at("data");
}

// ---------------------------------------------------------------- signing

QString pusherChannelAuth(const QString& key, const QByteArray& secret, const QString& socketId,
                          const QString& channel) {
    // For socket id "12.345" and channel "private-user.7" the signed text is
    // "12.345:private-user.7". Since the socket id is part of it, a signature is good for one
    // connection only.
    const QByteArray message = (socketId + QLatin1Char(':') + channel).toUtf8();
    const QByteArray mac =
        QMessageAuthenticationCode::hash(message, secret, QCryptographicHash::Sha256).toHex();
    return key + QLatin1Char(':') + QString::fromLatin1(mac);
}

void serveBroadcastingAuth(FakeService& service, const QString& key, const QByteArray& secret,
                           std::function<bool(const QString&)> allow) {
    // The handler holds its own copies of key, secret and allow, so it does not depend on the
    // caller's variables staying alive.
    service.on(
        "POST", "/api/v1/broadcasting/auth", [key, secret, allow](const RecordedRequest& request) {
            const auto body = tryParseJson(request.body);
            const auto socketId = body ? jsonString(*body, "socket_id") : std::nullopt;
            const auto channel = body ? jsonString(*body, "channel_name") : std::nullopt;
            // Missing fields are answered before allow is asked, so allow gets a channel name in
            // every call.
            if (!socketId || !channel)
                return FakeResponse::json(422,
                                          {{"message", "socket_id and channel_name are required"}});
            if (allow && !allow(*channel))
                return FakeResponse::json(403, {{"message", "This action is unauthorized."}});
            return FakeResponse::json(
                {{"auth", toStd(pusherChannelAuth(key, secret, *socketId, *channel))}});
        });
}

// ---------------------------------------------------------------- server

struct FakeRealtimeServer::Connection {
    // Turns null by itself when Qt deletes the socket, so users of it test it first.
    QPointer<QWebSocket> socket;
    QString socketId;
    QSet<QString> channels;
    // Set once by forget. Handlers that still hold the Connection check it and do nothing more.
    bool gone = false;
};

namespace {

// Decides both whether a subscription must be signed and whether client events may be sent on the
// channel. The prefixes are case-sensitive.
bool needsAuth(const QString& channel) {
    return channel.startsWith(QLatin1String("private-")) ||
           channel.startsWith(QLatin1String("presence-"));
}

// Real servers answer with ids of two numbers joined by a full stop.
QString makeSocketId(int serial) {
    // The serial is the running count of accepted connections, so ids stay distinct even if the
    // random part repeats: the third connection could be "3.48151".
    return QStringLiteral("%1.%2").arg(serial).arg(QRandomGenerator::global()->bounded(1'000'000));
}

} // namespace

FakeRealtimeServer::FakeRealtimeServer(QString appKey, QByteArray appSecret, QObject* parent)
    : QObject(parent), appKey_(std::move(appKey)), appSecret_(std::move(appSecret)),
      server_(new QWebSocketServer(QStringLiteral("fake-realtime"), QWebSocketServer::NonSecureMode,
                                   this)) {
    connect(server_, &QWebSocketServer::newConnection, this, &FakeRealtimeServer::onNewConnection);
    connect(server_, &QWebSocketServer::originAuthenticationRequired, this,
            [this](QWebSocketCorsAuthenticator* authenticator) {
                // Runs during the handshake, and the verdict must be set before the slot returns.
                // Refused attempts are counted here but never reach onNewConnection.
                ++handshakes_;
                authenticator->setAllowed(!refusing_);
            });
    if (!listen())
        qFatal("FakeRealtimeServer: cannot listen on 127.0.0.1: %s",
               qPrintable(server_->errorString()));
}

FakeRealtimeServer::~FakeRealtimeServer() {
    // Must run while open_ and the other members still exist: the sockets belong to server_, which
    // the QObject base destroys only after them. Forgetting the connections also detaches their
    // handlers.
    stop();
}

bool FakeRealtimeServer::listen() {
    if (server_->isListening())
        return true;
    // Port 0, the initial value, lets the system pick a free port. The chosen one is stored below,
    // so listen() after stop() returns to the address clients already know.
    if (!server_->listen(QHostAddress::LocalHost, port_))
        return false;
    port_ = server_->serverPort();
    return true;
}

bool FakeRealtimeServer::listenOn(quint16 port) {
    // Needed first, because listen() returns early while the server is still listening and would
    // ignore the new port.
    stop();
    port_ = port;
    return listen();
}

void FakeRealtimeServer::stop() {
    // Listening ends before the connections are cut, so a client that reconnects at once finds
    // nobody there.
    server_->close();
    dropAll(DropMode::Abort);
}

Json FakeRealtimeServer::realtimeConfig() const {
    return {{"key", toStd(appKey_)},
            {"host", toStd(host())},
            {"port", std::to_string(port_)},
            {"scheme", "http"}};
}

void FakeRealtimeServer::serveConfigAndAuth(FakeService& service) const {
    // The config answer is built at this call and keeps the current port. After listenOn() with
    // another port, the routes have to be installed again to announce it.
    service.on("GET", "/api/v1/config/realtime", FakeResponse::json(realtimeConfig()));
    serveBroadcastingAuth(service, appKey_, appSecret_);
}

QString FakeRealtimeServer::channelAuth(const QString& socketId, const QString& channel) const {
    return pusherChannelAuth(appKey_, appSecret_, socketId, channel);
}

QStringList FakeRealtimeServer::socketIds() const {
    QStringList ids;
    for (const auto& c : open_)
        ids.append(c->socketId);
    return ids;
}

int FakeRealtimeServer::openConnections() const {
    return int(open_.size());
}

QList<RealtimeFrame> FakeRealtimeServer::frames(const QString& event) const {
    QList<RealtimeFrame> out;
    for (const auto& f : frames_)
        if (f.event() == event)
            out.append(f);
    return out;
}

QStringList FakeRealtimeServer::subscribers(const QString& channel) const {
    QStringList ids;
    // The result follows open_, so ids come in the order the connections were accepted.
    for (const auto& c : open_)
        if (c->channels.contains(channel))
            ids.append(c->socketId);
    return ids;
}

QList<QByteArray> FakeRealtimeServer::sentTo(const QString& socketId) const {
    // An unknown id gives an empty list. The texts are kept after a connection ends, so they can
    // still be read then.
    return sent_.value(socketId);
}

bool FakeRealtimeServer::waitForConnections(int open, int realMs) const {
    // Waits for exactly this number, so 0 waits until all are gone; the other two waits accept
    // more than asked for.
    return waitUntil([&] { return openConnections() == open; }, realMs);
}

bool FakeRealtimeServer::waitForSubscriber(const QString& channel, int count, int realMs) const {
    return waitUntil([&] { return subscribers(channel).size() >= count; }, realMs);
}

bool FakeRealtimeServer::waitForFrames(const QString& event, int count, int realMs) const {
    return waitUntil([&] { return frames(event).size() >= count; }, realMs);
}

FakeRealtimeServer::ConnectionPtr FakeRealtimeServer::find(const QString& socketId) const {
    for (const auto& c : open_)
        if (c->socketId == socketId)
            return c;
    return nullptr;
}

void FakeRealtimeServer::onNewConnection() {
    // One signal may find several sockets queued, so the loop drains them until null.
    while (QWebSocket* socket = server_->nextPendingConnection()) {
        auto c = std::make_shared<Connection>();
        c->socket = socket;
        c->socketId = makeSocketId(++accepted_);
        urls_.append(socket->requestUrl());
        open_.push_back(c);
        // The handlers hold the Connection weakly, so they do not keep it alive once open_ has let
        // go of it.
        std::weak_ptr<Connection> weak = c;
        connect(socket, &QWebSocket::textMessageReceived, this, [this, weak](const QString& text) {
            if (auto conn = weak.lock(); conn && !conn->gone)
                onText(conn, text);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, weak] {
            if (auto conn = weak.lock())
                forget(conn);
        });

        const QUrl url = socket->requestUrl();
        // path() leaves out the query, so "/app/qv-app-key?protocol=7" matches the key
        // "qv-app-key". A mismatch still counts as accepted, and stays in open_ until its socket
        // reports the disconnect.
        if (url.path() != QStringLiteral("/app/") + appKey_) {
            sendError(c, 4001, QStringLiteral("Application does not exist"));
            socket->close(QWebSocketProtocol::CloseCode(4001), QStringLiteral("unknown app"));
            continue;
        }
        Json data = {{"socket_id", toStd(c->socketId)}};
        if (activityTimeout_)
            data["activity_timeout"] = *activityTimeout_;
        send(c,
             {{"event", "pusher:connection_established"}, {"data", dumpJson(data).toStdString()}});
    }
}

void FakeRealtimeServer::forget(const ConnectionPtr& c) {
    // May be reached twice for one connection, from the disconnected signal and from drop; the
    // second call does nothing.
    if (c->gone)
        return;
    c->gone = true;
    // Callers must pass their own pointer, not a reference into open_: erasing shifts the
    // elements, and c is still used below.
    std::erase(open_, c);
    if (c->socket) {
        // Detaching first means no late text or disconnect signal arrives. Deletion is deferred
        // because this can run inside one of the socket's own signals.
        c->socket->disconnect(this);
        c->socket->deleteLater();
    }
}

void FakeRealtimeServer::send(const ConnectionPtr& c, const Json& frame) {
    if (c->gone || !c->socket)
        return;
    const QByteArray text = dumpJson(frame);
    // Recorded before sending, so sentTo() shows what the server sent, not what the client has
    // received.
    sent_[c->socketId].append(text);
    c->socket->sendTextMessage(QString::fromUtf8(text));
}

void FakeRealtimeServer::sendError(const ConnectionPtr& c, int code, const QString& message) {
    send(c, {{"event", "pusher:error"}, {"data", {{"code", code}, {"message", toStd(message)}}}});
}

void FakeRealtimeServer::onText(const ConnectionPtr& c, const QString& text) {
    RealtimeFrame frame{c->socketId, text.toUtf8(), tryParseJson(text.toUtf8())};
    // Recorded before any check, so malformed frames can be inspected too.
    frames_.append(frame);
    if (!frame.json || !frame.json->is_object())
        return;
    const QString event = frame.event();
    Json data = frame.data();
    // Clients may send data as an object or as a JSON text; accept both.
    if (data.is_string())
        data = tryParseJson(QByteArray::fromStdString(data.get<std::string>())).value_or(Json());

    // Text data that did not parse is null by now, so such a subscribe ends in the 4009 error.
    // Events matching no branch are recorded and get no answer.
    if (event == QLatin1String("pusher:ping")) {
        send(c, {{"event", "pusher:pong"}, {"data", "{}"}});
    } else if (event == QLatin1String("pusher:subscribe")) {
        onSubscribe(c, data);
    } else if (event == QLatin1String("pusher:unsubscribe")) {
        if (data.is_object())
            c->channels.remove(jsonString(data, "channel").value_or(QString()));
    } else if (event.startsWith(QLatin1String("client-"))) {
        // Passes the original frame rather than the decoded data, so the relay keeps the form the
        // sender chose.
        onClientEvent(c, event, frame.channel(), *frame.json);
    }
}

void FakeRealtimeServer::onSubscribe(const ConnectionPtr& c, const Json& data) {
    const auto channel = data.is_object() ? jsonString(data, "channel") : std::nullopt;
    if (!channel || channel->isEmpty()) {
        sendError(c, 4009, QStringLiteral("Subscription requires a channel"));
        return;
    }
    if (needsAuth(*channel)) {
        // A missing signature becomes an empty string, which cannot match, since the expected one
        // contains a colon.
        const QString auth = jsonString(data, "auth").value_or(QString());
        if (auth != channelAuth(c->socketId, *channel)) {
            send(c, {{"event", "pusher_internal:subscription_error"},
                     {"channel", toStd(*channel)},
                     {"data",
                      {{"type", "AuthError"},
                       {"error", "Invalid signature for " + toStd(*channel)},
                       {"status", 401}}}});
            return;
        }
    }
    // Membership is a set: subscribing again changes nothing but is confirmed again.
    c->channels.insert(*channel);
    send(c, {{"event", "pusher_internal:subscription_succeeded"},
             {"channel", toStd(*channel)},
             {"data", "{}"}});
}

void FakeRealtimeServer::onClientEvent(const ConnectionPtr& c, const QString& event,
                                       const QString& channel, const Json& frame) {
    // A frame without a channel has an empty name here and is refused as public.
    if (!needsAuth(channel)) {
        sendError(c, 4301,
                  QStringLiteral("Client event rejected - only supported on private and "
                                 "presence channels"));
        return;
    }
    if (!c->channels.contains(channel)) {
        sendError(c, 4301, QStringLiteral("Client event rejected - not subscribed to ") + channel);
        return;
    }
    // Built afresh from event, channel and data, so other fields of the sender's frame are not
    // passed on. Missing data is relayed as null.
    Json relayed = {{"event", toStd(event)}, {"channel", toStd(channel)}};
    relayed["data"] = frame.contains("data") ? frame.at("data") : Json(nullptr);
    // Iterates over a copy, so a connection forgotten during the loop cannot invalidate it; send
    // skips those marked gone.
    const auto targets = open_;
    for (const auto& other : targets)
        if (other != c && other->channels.contains(channel))
            send(other, relayed);
}

void FakeRealtimeServer::publish(const QString& channel, const QString& event, const Json& data,
                                 const QString& exceptSocketId) {
    // The data is encoded twice: {"id":1} travels as the string "{\"id\":1}", which the client
    // must parse again.
    const Json frame = {{"event", toStd(event)},
                        {"channel", toStd(channel)},
                        {"data", dumpJson(data).toStdString()}};
    const auto targets = open_;
    for (const auto& c : targets)
        if (c->channels.contains(channel) && c->socketId != exceptSocketId)
            send(c, frame);
}

void FakeRealtimeServer::publishText(const QString& channel, const QString& event,
                                     const QString& data) {
    // The text becomes the data string as it stands, so a test can deliver data that is not valid
    // JSON.
    const Json frame = {
        {"event", toStd(event)}, {"channel", toStd(channel)}, {"data", toStd(data)}};
    const auto targets = open_;
    for (const auto& c : targets)
        if (c->channels.contains(channel))
            send(c, frame);
}

void FakeRealtimeServer::sendText(const QString& socketId, const QByteArray& text) {
    if (auto c = find(socketId); c && c->socket) {
        // Bypasses send, which takes only JSON, so it keeps the record itself. The record holds
        // the raw bytes, while bytes that are not valid UTF-8 go out as replacement characters.
        sent_[socketId].append(text);
        c->socket->sendTextMessage(QString::fromUtf8(text));
    }
}

void FakeRealtimeServer::ping(const QString& socketId) {
    if (auto c = find(socketId))
        send(c, {{"event", "pusher:ping"}, {"data", "{}"}});
}

void FakeRealtimeServer::drop(const QString& socketId, DropMode mode) {
    // A local owner keeps the Connection alive while forget removes it from open_.
    auto c = find(socketId);
    if (!c || !c->socket)
        return;
    if (mode == DropMode::Close) {
        // The socket reports its end once the close handshake is done.
        c->socket->close(QWebSocketProtocol::CloseCode(4200), QStringLiteral("reconnect"));
    } else {
        // The abort may already report the disconnect and run forget. The call below makes sure
        // the connection is out of open_ when drop returns, whereas after Close it stays listed
        // until the socket ends.
        c->socket->abort();
        forget(c);
    }
}

void FakeRealtimeServer::dropAll(DropMode mode) {
    // Ids are collected first because an abort removes entries from open_ during the loop.
    const auto ids = socketIds();
    for (const auto& id : ids)
        drop(id, mode);
}

} // namespace qv::test

#include "moc_fake_realtime_server.cpp"
