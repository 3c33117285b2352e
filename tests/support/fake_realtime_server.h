#pragma once

// A realtime server for tests that speaks the Pusher Channels protocol (version
// 7) over real loopback websockets, the way a production server does:
//
//   qv::test::FakeService service;
//   qv::test::FakeRealtimeServer realtime;               // ws://127.0.0.1:<port>
//   realtime.serveConfigAndAuth(service);                // config + channel auth routes
//   ... connect a client to realtime.port(), app key realtime.appKey() ...
//   realtime.waitForSubscriber("private-user.7");
//   realtime.publish("private-user.7", "admin.event", {{"id", 1}});
//   realtime.drop(realtime.socketIds().first());         // server-side disconnect
//
// What it does, per connection:
// - The handshake path must be "/app/<app key>"; another key gets "pusher:error"
//   4001 and a close with that code, as a real server answers an unknown app.
// - On connect it sends "pusher:connection_established" whose data is a JSON
//   text {"socket_id": "<n>.<m>", "activity_timeout": <s>} (30 s unless
//   setActivityTimeout says otherwise; nullopt leaves the key out).
// - "pusher:subscribe" {"channel", "auth"}: channels named "private-..." or
//   "presence-..." need auth = "<app key>:<hex HMAC-SHA256 of 'socket_id:channel'
//   keyed with the app secret>" (channelAuth() computes it; the service fake's
//   route signs the same way). Public channels need none. Success answers
//   "pusher_internal:subscription_succeeded" (data "{}"); a bad or missing
//   signature answers "pusher_internal:subscription_error" with the channel and
//   {"type": "AuthError", "error": ..., "status": 401} and does not join.
// - "pusher:unsubscribe" {"channel"} leaves the channel.
// - "client-..." events are relayed with the sender's data, unchanged, to the
//   other subscribers of the channel only (never back to the sender). They are
//   refused with "pusher:error" (code 4301 style message, nothing relayed) when
//   the channel is public or the sender has not joined it.
// - "pusher:ping" is answered with "pusher:pong" (data "{}").
// - Every frame received is recorded (frames()), whatever it is.
//
// On demand, from the test: publish a server event to a channel's subscribers
// (data as a JSON text, as servers send it), send any text frame, ping a
// client, drop a connection (close frame or abrupt abort), refuse new
// handshakes (so reconnects fail) or stop listening. Nothing here runs on a
// timer: the server never pings or times out by itself.

#include "base/json/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;
class QWebSocketServer;

namespace qv::test {

class FakeService;

// One text frame the server received.
struct RealtimeFrame {
    // The sender's socket id.
    QString socketId;
    QByteArray text;
    // The frame parsed as JSON (nullopt when it is not JSON).
    std::optional<Json> json;

    // The frame's "event", or empty.
    QString event() const;
    // The frame's "channel", or empty.
    QString channel() const;
    // The frame's "data" as sent (null when absent).
    Json data() const;
};

class FakeRealtimeServer : public QObject {
    Q_OBJECT
public:
    enum class DropMode {
        // A close frame (code 4200, "reconnect") and then the end of the socket.
        Close,
        // The TCP connection is cut without a close frame.
        Abort,
    };

    explicit FakeRealtimeServer(QString appKey = QStringLiteral("qv-app-key"),
                                QByteArray appSecret = "qv-app-secret", QObject* parent = nullptr);
    ~FakeRealtimeServer() override;

    quint16 port() const { return port_; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    const QString& appKey() const { return appKey_; }
    const QByteArray& appSecret() const { return appSecret_; }

    // The service's answer to GET "/api/v1/config/realtime" for this server:
    // {"key", "host", "port": "<port>" (a text, as the service sends it),
    // "scheme": "http"}.
    Json realtimeConfig() const;
    // Installs on the service fake GET "/api/v1/config/realtime" and POST
    // "/api/v1/broadcasting/auth" signing with this server's secret.
    void serveConfigAndAuth(FakeService& service) const;

    // "<app key>:<hex HMAC-SHA256>" for a socket id and channel.
    QString channelAuth(const QString& socketId, const QString& channel) const;

    // The activity timeout (seconds) announced to later connections.
    // Any JSON value goes, so hostile figures (1e300, -5) can be announced.
    void setActivityTimeout(std::optional<Json> seconds) { activityTimeout_ = std::move(seconds); }

    // ---- observation
    // Socket ids of the open connections, oldest first.
    QStringList socketIds() const;
    int openConnections() const;
    // Connections accepted so far (including closed ones).
    int acceptedConnections() const { return accepted_; }
    // Handshakes seen so far, refused ones included.
    int handshakes() const { return handshakes_; }
    // The handshake URL of every accepted connection, in order.
    QList<QUrl> connectionUrls() const { return urls_; }
    // Every frame received, in arrival order; or only those of one event.
    QList<RealtimeFrame> frames() const { return frames_; }
    QList<RealtimeFrame> frames(const QString& event) const;
    void clearFrames() { frames_.clear(); }
    // Socket ids that joined the channel, in joining order.
    QStringList subscribers(const QString& channel) const;
    // Texts the server sent to one connection, oldest first.
    QList<QByteArray> sentTo(const QString& socketId) const;

    // Spin the event loop (real time, for loopback I/O).
    bool waitForConnections(int open, int realMs = 30000) const;
    bool waitForSubscriber(const QString& channel, int count = 1, int realMs = 30000) const;
    bool waitForFrames(const QString& event, int count, int realMs = 30000) const;

    // ---- actions
    // A server event to every subscriber of the channel (optionally but one),
    // with the data encoded as a JSON text.
    void publish(const QString& channel, const QString& event, const Json& data,
                 const QString& exceptSocketId = {});
    // Same, with the data given as any text (not necessarily JSON).
    void publishText(const QString& channel, const QString& event, const QString& data);
    // Sends any text frame to one connection.
    void sendText(const QString& socketId, const QByteArray& text);
    // Sends "pusher:ping" to one connection.
    void ping(const QString& socketId);
    // Ends one connection / every connection, from the server's side.
    void drop(const QString& socketId, DropMode mode = DropMode::Close);
    void dropAll(DropMode mode = DropMode::Close);
    // While set, new handshakes are refused (HTTP 403): clients fail to connect.
    void setRefusing(bool refusing) { refusing_ = refusing; }
    // Stops listening and drops every connection (abort); listen() resumes on
    // the same port.
    void stop();
    bool listen();
    // Stops, then listens on that port instead (0: any free one).
    bool listenOn(quint16 port);

private:
    struct Connection;
    using ConnectionPtr = std::shared_ptr<Connection>;

    void onNewConnection();
    void onText(const ConnectionPtr& c, const QString& text);
    void onSubscribe(const ConnectionPtr& c, const Json& data);
    void onClientEvent(const ConnectionPtr& c, const QString& event, const QString& channel,
                       const Json& frame);
    void send(const ConnectionPtr& c, const Json& frame);
    void sendError(const ConnectionPtr& c, int code, const QString& message);
    void forget(const ConnectionPtr& c);
    ConnectionPtr find(const QString& socketId) const;

    QString appKey_;
    QByteArray appSecret_;
    QWebSocketServer* server_;
    quint16 port_ = 0;
    std::optional<Json> activityTimeout_ = Json(30);
    bool refusing_ = false;
    int accepted_ = 0;
    int handshakes_ = 0;
    std::vector<ConnectionPtr> open_;
    QList<QUrl> urls_;
    QList<RealtimeFrame> frames_;
    QHash<QString, QList<QByteArray>> sent_;
};

// The channel authorisation a Pusher-protocol server accepts:
// "<key>:<hex HMAC-SHA256 of 'socket_id:channel' with secret>".
QString pusherChannelAuth(const QString& key, const QByteArray& secret, const QString& socketId,
                          const QString& channel);

// Answers POST "/api/v1/broadcasting/auth" {"socket_id", "channel_name"} as the
// service does: 200 {"auth": pusherChannelAuth(...)}; 422 when either field is
// missing; 403 for a channel that allow() refuses (every channel is allowed
// when allow is empty).
void serveBroadcastingAuth(FakeService& service, const QString& key, const QByteArray& secret,
                           std::function<bool(const QString& channel)> allow = {});

} // namespace qv::test
