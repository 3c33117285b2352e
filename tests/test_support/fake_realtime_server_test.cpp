/*
 * Checks the fake realtime server over real WebSocket connections on loopback, from the handshake
 * and channel signatures to client events, pings, published events, drops and restarts. RawClient
 * opens its socket in the constructor and stores each parsed frame in arrival order; the tests
 * then send hand-written frames and wait for the n-th frame of an event. A test asks for the
 * socket id before it signs a private channel, because the signature covers that id. The last test
 * lets the HTTP fake sign channels and describe this server.
 */
#include "support/fake_realtime_server.h"
#include "support/fake_service.h"
#include "support/test_util.h"

#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QWebSocket>
#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::test::FakeRealtimeServer;
using qv::test::waitUntil;

// A bare protocol client, so the fake is checked against frames written by
// hand rather than against the application's own client.
class RawClient {
public:
    // Connects at once. The handlers capture this, so the object has to stay where it was built.
    // An empty key means the server's own key; a wrong one can be passed to provoke a refusal.
    explicit RawClient(const FakeRealtimeServer& server, const QString& key = {}) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            received.append(qv::parseJson(text.toUtf8()));
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { ended = true; });
        const QString appKey = key.isEmpty() ? server.appKey() : key;
        // Opened last, after the handlers are in place, so no early frame or disconnect goes
        // unnoticed.
        socket.open(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/app/%2?protocol=7&client=raw&version=1.0")
                     .arg(server.port())
                     .arg(appKey)));
    }

    // Waits for the n-th frame of an event and returns it.
    Json waitFor(const QString& event, int n = 1) {
        // Stays null if the wait times out, which is how callers tell that no such frame came.
        Json found;
        waitUntil([&] {
            // Each poll counts afresh from the oldest frame, as frames are never removed. A second
            // call with n = 1 thus returns the same frame again; to get a later one the caller
            // must raise n.
            int seen = 0;
            for (const auto& f : received)
                if (f.value("event", "") == event.toStdString() && ++seen == n) {
                    found = f;
                    return true;
                }
            return false;
        });
        return found;
    }
    // Looks only at what has arrived so far and does not run the event loop, so a count of zero
    // means little unless something later was waited for first.
    int count(const QString& event) const {
        int n = 0;
        for (const auto& f : received)
            n += f.value("event", "") == event.toStdString();
        return n;
    }
    // The frame's data is itself JSON text, so it is parsed a second time to reach the id. Returns
    // an empty string if the connection was not established in time.
    QString socketId() {
        const Json established = waitFor("pusher:connection_established");
        if (established.is_null())
            return {};
        return qv::fromStd(
            qv::parseJson(QByteArray::fromStdString(established["data"]))["socket_id"]);
    }
    void send(const Json& frame) { socket.sendTextMessage(QString::fromUtf8(qv::dumpJson(frame))); }
    void subscribe(const QString& channel, const QString& auth) {
        send({{"event", "pusher:subscribe"},
              {"data", {{"auth", qv::toStd(auth)}, {"channel", qv::toStd(channel)}}}});
    }

    QWebSocket socket;
    QList<Json> received;
    bool ended = false;
};

TEST(FakeRealtimeServerTest, ConnectionIsEstablishedWithSocketIdAndActivityTimeoutAsJsonText) {
    FakeRealtimeServer server;
    // Set before the client connects, since the value is announced in the first frame.
    server.setActivityTimeout(120);
    RawClient client(server);
    const Json established = client.waitFor("pusher:connection_established");
    ASSERT_TRUE(established["data"].is_string());
    const Json data = qv::parseJson(QByteArray::fromStdString(established["data"]));
    EXPECT_EQ(data["activity_timeout"], 120);
    const QString id = qv::fromStd(data["socket_id"]);
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+$").match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(server.socketIds(), QStringList{id});
    ASSERT_EQ(server.connectionUrls().size(), 1);
    EXPECT_EQ(server.connectionUrls()[0].path(), "/app/" + server.appKey());
}

TEST(FakeRealtimeServerTest, UnknownAppKeyIsRefusedWithError4001AndClosed) {
    FakeRealtimeServer server;
    RawClient client(server, "wrong-key");
    const Json error = client.waitFor("pusher:error");
    EXPECT_EQ(error["data"]["code"], 4001);
    EXPECT_TRUE(waitUntil([&] { return client.ended; }));
    EXPECT_EQ(client.count("pusher:connection_established"), 0);
}

TEST(FakeRealtimeServerTest, PrivateChannelNeedsTheSignatureOfThisSocketAndChannel) {
    FakeRealtimeServer server;
    RawClient client(server);
    const QString id = client.socketId();
    struct Case {
        const char* name;
        QString channel;
        QString auth;
        bool joins;
    };
    const QList<Case> cases = {
        {"valid signature", "private-a", server.channelAuth(id, "private-a"), true},
        {"signature of another channel", "private-b", server.channelAuth(id, "private-a"), false},
        {"signature of another socket", "private-c", server.channelAuth("1.2", "private-c"), false},
        {"signed with another secret", "private-d",
         qv::test::pusherChannelAuth(server.appKey(), "guess", id, "private-d"), false},
        {"no signature", "private-e", "", false},
        {"public channel needs none", "news", "", true},
    };
    // waitFor counts over all frames received, so each answer is looked up by its running number:
    // the four refusals are errors 1 to 4, and news, the last case, is success 2.
    int errors = 0;
    int successes = 0;
    for (const auto& c : cases) {
        client.subscribe(c.channel, c.auth);
        const QString answer = c.joins ? "pusher_internal:subscription_succeeded"
                                       : "pusher_internal:subscription_error";
        const Json reply = client.waitFor(answer, c.joins ? ++successes : ++errors);
        EXPECT_EQ(reply.value("channel", ""), c.channel.toStdString()) << c.name;
        EXPECT_EQ(server.subscribers(c.channel), c.joins ? QStringList{id} : QStringList{})
            << c.name;
        if (!c.joins)
            EXPECT_EQ(reply["data"]["status"], 401) << c.name;
    }
}

TEST(FakeRealtimeServerTest, ClientEventsGoOnlyToOtherSubscribersOfJoinedPrivateChannels) {
    FakeRealtimeServer server;
    RawClient a(server), b(server), outsider(server);
    // Waiting for the ids also makes sure that all three connections stand; the outsider's id is
    // not used for a signature.
    const QString idA = a.socketId(), idB = b.socketId(), idO = outsider.socketId();
    a.subscribe("private-s", server.channelAuth(idA, "private-s"));
    b.subscribe("private-s", server.channelAuth(idB, "private-s"));
    a.subscribe("news", "");
    b.subscribe("news", "");
    // Frames on different sockets have no order among them, so the event may be sent only once the
    // server counts both subscribers.
    ASSERT_TRUE(server.waitForSubscriber("private-s", 2));
    ASSERT_TRUE(server.waitForSubscriber("news", 2));

    a.send({{"event", "client-live"}, {"channel", "private-s"}, {"data", {{"n", 1}}}});
    const Json relayed = b.waitFor("client-live");
    EXPECT_EQ(relayed["channel"], "private-s");
    EXPECT_EQ(relayed["data"], (Json{{"n", 1}}));

    // Refused: the sender has not joined, and public channels carry no client events.
    outsider.send({{"event", "client-live"}, {"channel", "private-s"}, {"data", {{"n", 2}}}});
    a.send({{"event", "client-live"}, {"channel", "news"}, {"data", {{"n", 3}}}});
    EXPECT_FALSE(outsider.waitFor("pusher:error").is_null());
    EXPECT_FALSE(a.waitFor("pusher:error").is_null());
    // The two error replies show that the server has handled both refused frames; one more turn of
    // the event loop can deliver anything wrongly relayed before the counts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(b.count("client-live"), 1);
    EXPECT_EQ(a.count("client-live"), 0);
    // The server records refused frames too: one was relayed and two were refused.
    EXPECT_EQ(server.frames("client-live").size(), 3);
}

TEST(FakeRealtimeServerTest, PingIsAnsweredAndServerPingsOnDemand) {
    FakeRealtimeServer server;
    RawClient client(server);
    const QString id = client.socketId();
    client.send({{"event", "pusher:ping"}, {"data", "{}"}});
    EXPECT_EQ(client.waitFor("pusher:pong")["data"], "{}");
    server.ping(id);
    EXPECT_EQ(client.waitFor("pusher:ping")["data"], "{}");
}

TEST(FakeRealtimeServerTest, PublishReachesSubscribersWithDataAsJsonText) {
    FakeRealtimeServer server;
    RawClient in(server), out(server);
    const QString id = in.socketId();
    // The id is discarded; the call only waits until this client is connected, so that its zero
    // count below is due to the missing subscription.
    out.socketId();
    in.subscribe("private-admin", server.channelAuth(id, "private-admin"));
    ASSERT_TRUE(server.waitForSubscriber("private-admin"));
    server.publish("private-admin", "feed.event", {{"name", "x"}});
    server.publishText("private-admin", "feed.raw", "not json");
    const Json event = in.waitFor("feed.event");
    EXPECT_EQ(event["data"], R"({"name":"x"})");
    EXPECT_EQ(in.waitFor("feed.raw")["data"], "not json");
    EXPECT_EQ(out.count("feed.event"), 0);
}

TEST(FakeRealtimeServerTest, DropsRefusalAndRestart) {
    FakeRealtimeServer server;
    RawClient closed(server), aborted(server);
    const QString idClosed = closed.socketId(), idAborted = aborted.socketId();
    server.drop(idClosed, FakeRealtimeServer::DropMode::Close);
    server.drop(idAborted, FakeRealtimeServer::DropMode::Abort);
    EXPECT_TRUE(waitUntil([&] { return closed.ended && aborted.ended; }));
    EXPECT_EQ(closed.socket.closeCode(), 4200);
    EXPECT_TRUE(server.waitForConnections(0));

    server.setRefusing(true);
    RawClient refused(server);
    // A refused attempt may show up as a disconnect or as a socket error. UnknownSocketError is
    // what a QWebSocket reports while nothing has gone wrong.
    EXPECT_TRUE(waitUntil([&] {
        return refused.ended || refused.socket.error() != QAbstractSocket::UnknownSocketError;
    }));
    EXPECT_EQ(refused.count("pusher:connection_established"), 0);
    // Two accepted connections and the refused one: a refusal still counts as a handshake.
    EXPECT_EQ(server.handshakes(), 3);

    server.setRefusing(false);
    // Read before the stop, to be compared after listen(), which has to take the same port again.
    const quint16 port = server.port();
    server.stop();
    ASSERT_TRUE(server.listen());
    EXPECT_EQ(server.port(), port);
    RawClient again(server);
    EXPECT_FALSE(again.socketId().isEmpty());
}

TEST(FakeRealtimeServerTest, ServiceFakeSignsChannelsAndServesTheConfiguration) {
    FakeRealtimeServer server;
    qv::test::FakeService service;
    server.serveConfigAndAuth(service);
    QNetworkAccessManager nam;
    // Sends one request and blocks until it is finished, giving the HTTP status and the parsed
    // body; a body that is not JSON becomes a null Json.
    auto call = [&](const QByteArray& method, const QString& path, const QByteArray& body) {
        QNetworkRequest request(QUrl(service.baseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.sendCustomRequest(request, method, body);
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        // Deletion waits for the event loop, so the reply can still be read in the return below.
        reply->deleteLater();
        return std::pair{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                         qv::tryParseJson(reply->readAll()).value_or(Json())};
    };
    const auto [status, auth] = call("POST", "/api/v1/broadcasting/auth",
                                     R"({"socket_id":"5.6","channel_name":"private-x"})");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(qv::fromStd(auth["auth"]), server.channelAuth("5.6", "private-x"));
    // The signature is the hex HMAC-SHA256 after the key.
    EXPECT_EQ(qv::fromStd(auth["auth"]),
              server.appKey() + ":" +
                  QMessageAuthenticationCode::hash("5.6:private-x", server.appSecret(),
                                                   QCryptographicHash::Sha256)
                      .toHex());
    EXPECT_EQ(call("POST", "/api/v1/broadcasting/auth", R"({"socket_id":"5.6"})").first, 422);

    const auto [configStatus, config] = call("GET", "/api/v1/config/realtime", {});
    EXPECT_EQ(configStatus, 200);
    // The port is sent as text, not as a number.
    EXPECT_EQ(config["port"], std::to_string(server.port()));
    EXPECT_EQ(config["host"], "127.0.0.1");
}

} // namespace
