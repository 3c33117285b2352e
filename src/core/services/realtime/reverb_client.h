#pragma once

// The program's one connection to the realtime server (Pusher Channels
// protocol 7): private channels authorised through the service, subscriptions
// kept across reconnects, heartbeat, back-off and client events.

#include "base/json/json.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

class QWebSocket;

namespace qv {

class Timer;

// One received event: its name and its data (always an object; empty when the
// frame's data was missing, not JSON or not an object).
struct RealtimeEvent {
    QString event;
    Json data = Json::object();

    bool operator==(const RealtimeEvent&) const = default;
};

// The events of one channel. Events are delivered on the event loop after the
// frame was read, never from inside the socket handler; done() tells listeners
// that the stream ended (the client was closed). Shared by every subscriber of
// the channel.
class RealtimeStream : public QObject, public std::enable_shared_from_this<RealtimeStream> {
    Q_OBJECT
public:
    explicit RealtimeStream(QString channel);

    const QString& channel() const { return channel_; }
    // True once the stream ended (done() has been delivered).
    bool isDone() const { return done_; }

    // Calls onEvent for every event and onDone once at the end, for as long
    // as context lives. Listening to a stream that already ended only gets
    // onDone (soon, on the event loop).
    void listen(QObject* context, std::function<void(const RealtimeEvent&)> onEvent,
                std::function<void()> onDone = {});

Q_SIGNALS:
    void received(const qv::RealtimeEvent& event);
    void done();

private:
    friend class ReverbClient;
    void add(RealtimeEvent event);
    void close();

    QString channel_;
    bool closing_ = false;
    bool done_ = false;
};

// Change notifications (changed()) come when a connection is established, when
// a channel subscription succeeds and when the connection drops.
class ReverbClient : public QObject {
    Q_OBJECT
public:
    using ChannelAuthorizer =
        std::function<QCoro::Task<QString>(QString socketId, QString channelName)>;
    using AbnormalCloseCallback = std::function<void(const QString& reason)>;

    static constexpr int kDefaultActivityTimeoutMs = 30'000;
    // Announced timeouts below this are ignored.
    static constexpr int kMinActivityTimeoutS = 30;
    // The server's figure is only trusted up to this: beyond it a silent
    // connection would go unpinged for too long.
    static constexpr int kMaxActivityTimeoutS = 300;
    static constexpr int kWhenSubscribedTimeoutMs = 10'000;
    // Retries wait 1, 2 and 4 s, then this long each: one attempt every few
    // seconds costs the server nothing, and a connection back within seconds
    // of the server is what a staff page or a follower needs.
    static constexpr int kLateReconnectDelayMs = 5'000;
    static constexpr const char* kClientName = "quorvantis-desktop";
    static constexpr const char* kClosedMessage = "ReverbClient is closed; create a new instance.";

    ReverbClient(QString host, int port, QString scheme, QString key, ChannelAuthorizer authorizer,
                 AbnormalCloseCallback onAbnormalClose, QObject* parent = nullptr);
    ~ReverbClient() override;

    const QString& host() const { return host_; }
    int port() const { return port_; }
    const QString& scheme() const { return scheme_; }
    const QString& key() const { return key_; }
    // "ws[s]://host[:port]/app/<key>?protocol=7&client=...&version=1.0".
    QUrl url() const;

    const std::optional<QString>& socketId() const { return socketId_; }
    int activityTimeoutMs() const { return activityTimeoutMs_; }
    int reconnectAttempts() const { return reconnectAttempts_; }
    bool isClosed() const { return closed_; }
    // Channels callers asked for, in the order they first asked.
    QStringList wantedChannels() const { return wanted_; }
    // Confirmed by the server on the current connection.
    bool isSubscribed(const QString& channel) const { return subscribed_.count(channel) > 0; }

    // Completes when the server confirmed the connection. Throws StateError
    // (at once) once the client is closed.
    QCoro::Task<> connect();
    // The channel's stream (one per channel), subscribing now or on the next
    // connection. Throws StateError once the client is closed.
    std::shared_ptr<RealtimeStream> subscribe(const QString& channel);
    // Completes when the channel is confirmed on the current connection;
    // fails with TimeoutError after 10 s.
    QCoro::Task<> whenSubscribed(QString channel);
    // Sends a client event on a confirmed channel, else drops it. The name
    // must begin with "client-" (ArgumentError otherwise). ("emit" is taken by
    // Qt's keyword macro.)
    void emitEvent(const QString& channel, const QString& event, const Json& data);
    // Ends the client for good: streams end, nothing reconnects.
    void close();

    // The reconnect delay after the given number of consecutive attempts.
    static int reconnectDelayMs(int attempt);
    // The activity timeout a connection_established frame's data leads to: an
    // "activity_timeout" number of at least the minimum, clamped to the
    // maximum; otherwise the current one stays.
    static int announcedActivityTimeoutMs(const Json& data, int currentMs);

Q_SIGNALS:
    void changed();

private:
    void _openWebSocket();
    void _onMessage(const QString& frame);
    void _onSocketError(QWebSocket* socket);
    void _onSocketDone(QWebSocket* socket);
    void _fireAbnormalClose(const QString& reason);
    void _onDisconnected();
    void _releaseSocket();
    void _scheduleReconnect();
    void _startHeartbeat();
    void _stopHeartbeat();
    void _heartbeatTick();
    void _send(const Json& frame);
    void _sendSubscribe(const QString& channel);
    QCoro::Task<> _subscribeWithAuth(QString channel, QString socketId);
    void _onAuthorised(const QString& channel, const QString& socketId, const QString& auth);
    void _onAuthoriseFailed(const QString& channel, std::exception_ptr error);
    void _report(const char* code, std::exception_ptr error, const QString& context);

    struct PendingConnection;

    QString host_;
    int port_;
    QString scheme_;
    QString key_;
    ChannelAuthorizer authorizer_;
    AbnormalCloseCallback onAbnormalClose_;

    std::optional<QString> socketId_;
    QWebSocket* socket_ = nullptr;
    int activityTimeoutMs_ = kDefaultActivityTimeoutMs;
    qint64 lastReceivedMs_ = 0;
    int reconnectAttempts_ = 0;
    Timer* reconnectTimer_ = nullptr;
    Timer* heartbeatTimer_ = nullptr;
    std::shared_ptr<PendingConnection> pending_;
    std::map<QString, std::shared_ptr<RealtimeStream>> streams_;
    QStringList wanted_;
    std::set<QString> subscribed_;
    bool closed_ = false;
};

} // namespace qv

Q_DECLARE_METATYPE(qv::RealtimeEvent)
