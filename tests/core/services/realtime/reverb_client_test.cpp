/*
 * Drives a realtime client over loopback sockets and checks its life from the connection URL to
 * the final close: subscribing with a signature, event delivery, drops and retries, heartbeats and
 * error reports. Two clocks are at work: socket traffic needs real turns of the event loop, which
 * waitUntil gives, while protocol timers move when a test calls time.advance. A test therefore
 * waits for the state that arms a timer and only then advances. The service fake signs channels
 * and gathers error reports, the server fake logs handshakes and frames, and reasons for abnormal
 * closes collect in the fixture's list.
 */
#include "base/async/spawn.h"
#include "base/errors.h"
#include "core/services/api/api_client.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/realtime/realtime_config.h"
#include "core/services/realtime/reverb_client.h"
#include "core/settings/app_settings.h"
#include "support/fake_realtime_server.h"
#include "support/fake_service.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using qv::Json;
using qv::RealtimeEvent;
using qv::RealtimeStream;
using qv::ReverbClient;
using qv::test::FakeRealtimeServer;
using qv::test::FakeResponse;
using qv::test::launch;
using qv::test::waitUntil;
using DropMode = FakeRealtimeServer::DropMode;

// In the Pusher protocol a name that starts with "private-" needs a signature for the socket, so
// subscribing to it goes through the auth POST before a subscribe frame is sent.
const QString kPrivateChannel = QStringLiteral("private-user.7");

// Real loopback sockets against the server fake, channel authorisation
// through the service fake, protocol time on the fake clock.
class ReverbClientTest : public ::testing::Test {
protected:
    // The settings are copied before they are changed, so that the destructor can put them back.
    // api can take its URL from service here because service is declared, and so built, before it.
    ReverbClientTest() : saved(qv::appSettings()), api(service.baseUrl()) {
        server.serveConfigAndAuth(service);
        // Error reports go to the service fake too.
        qv::AppSettings settings = saved;
        settings.apiBaseUrl = service.baseUrl();
        qv::setAppSettings(settings);
        qv::AppErrorHandler::resetForTests();
        service.on("POST", "/api/v1/client-errors", FakeResponse::json(201, {{"ok", true}}));
    }
    // The settings are shared by the whole process: left as they are, they would point later tests
    // at a service fake that is gone.
    ~ReverbClientTest() override { qv::setAppSettings(saved); }

    // Waits for the error reports to arrive; returns them (code, context, message).
    QList<Json> reports(int atLeast) {
        // The outcome of the wait is not checked. After a time-out the list is merely shorter and
        // the caller's own size check fails; surplus reports show up in that check too.
        waitUntil(
            [&] { return service.requests("POST", "/api/v1/client-errors").size() >= atLeast; });
        QList<Json> out;
        for (const auto& r : service.requests("POST", "/api/v1/client-errors"))
            out.append(r.json());
        return out;
    }

    // Gives the client two callbacks that reach into the fixture: one has the service sign a
    // socket id and channel, the other notes the reason of an abnormal close. The client must
    // therefore be gone before the fixture is.
    std::unique_ptr<ReverbClient> makeClient(FakeRealtimeServer& on) {
        auto* reasons = &abnormal;
        return std::make_unique<ReverbClient>(
            on.host(), on.port(), QStringLiteral("http"), on.appKey(),
            [this](QString socketId, QString channel) {
                return qv::authorizeChannel(api, std::move(socketId), std::move(channel));
            },
            [reasons](const QString& reason) { reasons->append(reason); });
    }
    std::unique_ptr<ReverbClient> makeClient() { return makeClient(server); }

    // Subscribes and waits (loopback I/O) until the server confirmed it.
    std::shared_ptr<RealtimeStream> subscribed(ReverbClient& client, const QString& channel) {
        // No connect() comes first: subscribing is enough to bring the connection up.
        auto stream = client.subscribe(channel);
        // ASSERT_TRUE needs a function that returns void, so a time-out is recorded here and the
        // test goes on with an unconfirmed stream.
        EXPECT_TRUE(waitUntil([&] { return client.isSubscribed(channel); }))
            << "not subscribed to " << channel.toStdString();
        return stream;
    }

    // The list is shared between the caller and the callback, so it stays valid even if the caller
    // throws the result away to watch just the end. ended is a bare pointer and has to outlive the
    // listening.
    static std::shared_ptr<QList<RealtimeEvent>> collect(const std::shared_ptr<RealtimeStream>& s,
                                                         bool* ended = nullptr) {
        auto events = std::make_shared<QList<RealtimeEvent>>();
        s->listen(
            s.get(), [events](const RealtimeEvent& e) { events->append(e); },
            [ended] {
                if (ended)
                    *ended = true;
            });
        return events;
    }

    qv::AppSettings saved;
    // Waits of seconds or minutes cost no real time: they pass through advance(), and
    // nextDueInMs() tells what is armed.
    qv::test::FakeTimeSource time;
    qv::test::FakeService service;
    FakeRealtimeServer server;
    // Holds the URL of service, so it has to stay below it: members are built in this order and
    // destroyed in reverse.
    qv::ApiClient api;
    // Shared by the clients that makeClient() builds within one test, which is why a test that
    // loops clears it between rounds.
    QStringList abnormal;
};

// The port is written out just where it differs from the scheme's default: 443 is left out for
// https but kept for http, and 80 is left out for http. Nothing connects here, so empty callbacks
// will do.
TEST_F(ReverbClientTest, UrlFollowsSchemeAndDefaultPorts) {
    struct Case {
        QString host;
        int port;
        QString scheme;
        QString expected;
    };
    const QString query = "?protocol=7&client=quorvantis-desktop&version=1.0";
    const QList<Case> cases = {
        {"rt.example.org", 443, "https", "wss://rt.example.org/app/k" + query},
        {"rt.example.org", 8443, "https", "wss://rt.example.org:8443/app/k" + query},
        {"127.0.0.1", 6001, "http", "ws://127.0.0.1:6001/app/k" + query},
        {"rt.example.org", 80, "http", "ws://rt.example.org/app/k" + query},
        {"rt.example.org", 443, "http", "ws://rt.example.org:443/app/k" + query},
    };
    for (const auto& c : cases) {
        ReverbClient client(c.host, c.port, c.scheme, "k", {}, {});
        EXPECT_EQ(client.url().toString(), c.expected) << c.expected.toStdString();
    }
}

// A port that is absent, not a number or out of range is replaced by 443 as a whole, never cut
// down to fit. Without a scheme the result is https.
TEST_F(ReverbClientTest, ConfigurationReadsPortAsNumberOrTextAndFallsBackTo443) {
    struct Case {
        const char* name;
        Json config;
        int port;
        QString scheme;
    };
    // 4294967297 is 2^32 + 1 and would turn into port 1 if it were cut to 32 bits; 2^64 - 1 would
    // turn into -1. The same large figure is given as an integer and as a real, since JSON values
    // keep the two apart.
    const QList<Case> cases = {
        {"port as text",
         {{"key", "k"}, {"host", "h"}, {"port", "6001"}, {"scheme", "http"}},
         6001,
         "http"},
        {"port as number",
         {{"key", "k"}, {"host", "h"}, {"port", 8080}, {"scheme", "http"}},
         8080,
         "http"},
        {"port missing", {{"key", "k"}, {"host", "h"}}, 443, "https"},
        {"port not a number", {{"key", "k"}, {"host", "h"}, {"port", "x1"}}, 443, "https"},
        {"port beyond an int", {{"key", "k"}, {"host", "h"}, {"port", 4294967297}}, 443, "https"},
        {"port beyond an int, real",
         {{"key", "k"}, {"host", "h"}, {"port", 4294967297.0}},
         443,
         "https"},
        {"port 2^64 - 1",
         {{"key", "k"}, {"host", "h"}, {"port", 18446744073709551615ULL}},
         443,
         "https"},
        {"port negative", {{"key", "k"}, {"host", "h"}, {"port", -1}}, 443, "https"},
        {"port above 65535 as text",
         {{"key", "k"}, {"host", "h"}, {"port", "70000"}},
         443,
         "https"},
    };
    for (const auto& c : cases) {
        const auto config = qv::parseRealtimeConfig(c.config);
        EXPECT_EQ(config.port, c.port) << c.name;
        EXPECT_EQ(config.scheme, c.scheme) << c.name;
        // A bad port must not cost the rest of the configuration: key and host are still read.
        EXPECT_EQ(config.key, "k") << c.name;
        EXPECT_EQ(config.host, "h") << c.name;
    }
}

// A waiter of the connection may end the client as soon as it is up: it
// resumes on a turn of its own, not inside the socket's message. Resumed
// there, it left the client to tell of the change through freed memory and
// the socket to read on in a message it had just been aborted in.
QCoro::Task<> connectThenEnd(std::unique_ptr<ReverbClient>* held, bool* ended) {
    co_await (*held)->connect();
    // held is the address of the test's own variable, so this destroys the client there and leaves
    // nullptr behind. The flag is set afterwards and thus also shows that the destructor has
    // returned.
    held->reset();
    *ended = true;
}

TEST_F(ReverbClientTest, AWaiterThatEndsTheClientOnceItIsUpEndsItCleanly) {
    auto client = makeClient();
    bool ended = false;
    // Nothing is returned to wait on, so ended is the one sign that the coroutine ran to its end.
    qv::spawn(connectThenEnd(&client, &ended));
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(client, nullptr);
    // The socket's last signals find nothing freed.
    waitUntil([] { return false; }, 200);
}

// Follows one subscription from end to end: a single handshake, a single auth POST, a single
// subscribe frame. The order is forced, as the signature covers the socket id, and that is known
// only once the server has greeted the connection.
TEST_F(ReverbClientTest, SubscribingAuthorisesThroughTheServiceThenSendsTheSubscribeFrame) {
    auto client = makeClient();
    auto stream = subscribed(*client, kPrivateChannel);

    ASSERT_EQ(server.connectionUrls().size(), 1);
    EXPECT_EQ(
        server.connectionUrls()[0].toString(),
        QStringLiteral("ws://127.0.0.1:%1/app/%2?protocol=7&client=quorvantis-desktop&version=1.0")
            .arg(server.port())
            .arg(server.appKey()));
    const QString socketId = *client->socketId();
    EXPECT_EQ(server.socketIds(), QStringList{socketId});

    const auto auths = service.requests("POST", "/api/v1/broadcasting/auth");
    ASSERT_EQ(auths.size(), 1);
    // Compared byte for byte, so the order of the keys and the lack of blanks count as well as the
    // values.
    EXPECT_EQ(auths[0].body, QStringLiteral(R"({"socket_id":"%1","channel_name":"%2"})")
                                 .arg(socketId, kPrivateChannel)
                                 .toUtf8());
    const auto subscribes = server.frames("pusher:subscribe");
    ASSERT_EQ(subscribes.size(), 1);
    EXPECT_EQ(subscribes[0].text,
              QStringLiteral(R"({"event":"pusher:subscribe","data":{"auth":"%1","channel":"%2"}})")
                  .arg(server.channelAuth(socketId, kPrivateChannel), kPrivateChannel)
                  .toUtf8());
    EXPECT_EQ(server.subscribers(kPrivateChannel), QStringList{socketId});
}

// The authoriser returns a signature of the right shape, 64 hex digits, that does not match the
// socket and channel. The server refuses it, and the channel stays unsubscribed although a
// signature was supplied.
TEST_F(ReverbClientTest, ForgedAuthIsRefusedAndWhenSubscribedFailsAfterTenSeconds) {
    ReverbClient client(server.host(), server.port(), "http", server.appKey(),
                        [](QString, QString) -> QCoro::Task<QString> {
                            co_return QStringLiteral("qv-app-key:") + QString(64, QChar('a'));
                        },
                        {});
    client.subscribe(kPrivateChannel);
    ASSERT_TRUE(server.waitForFrames("pusher:subscribe", 1));
    // Two frames have gone to this socket by then: the greeting that gave it its id, and the
    // refusal, which is the last one.
    ASSERT_TRUE(waitUntil([&] { return server.sentTo(*client.socketId()).size() >= 2; }));
    EXPECT_TRUE(server.sentTo(*client.socketId()).last().contains("subscription_error"));
    EXPECT_TRUE(server.subscribers(kPrivateChannel).isEmpty());
    EXPECT_FALSE(client.isSubscribed(kPrivateChannel));

    // The refusal came before this wait began and does not end it, so its own limit does. The 10 s
    // count from the launch: after 9,999 ms it is still pending, and 1 ms more ends it.
    auto wait = launch(client.whenSubscribed(kPrivateChannel));
    time.advance(9'999);
    EXPECT_FALSE(wait->done);
    time.advance(1);
    ASSERT_TRUE(wait->done);
    try {
        // Rethrows what the coroutine ended with. The message names the call and the channel, so a
        // log line tells which subscription was stuck.
        wait->get();
        FAIL() << "whenSubscribed should time out";
    } catch (const qv::TimeoutError& e) {
        EXPECT_EQ(e.message(), "whenSubscribed(" + kPrivateChannel + ")");
    }
}

TEST_F(ReverbClientTest, WhenSubscribedCompletesOnConfirmation) {
    auto client = makeClient();
    client->subscribe(kPrivateChannel);
    auto wait = launch(client->whenSubscribed(kPrivateChannel));
    // The confirmation comes over a socket, so it cannot be here before the event loop turns.
    EXPECT_FALSE(wait->done);
    ASSERT_TRUE(wait->wait());
    EXPECT_NO_THROW(wait->get());
    // Already confirmed: completes at once.
    auto again = launch(client->whenSubscribed(kPrivateChannel));
    EXPECT_TRUE(again->done);
}

// A second call for a channel hands back the stream already held, compared here by pointer, and
// causes neither a new authorisation nor a new frame.
TEST_F(ReverbClientTest, SubscribingTwiceGivesOneStreamAndOneSubscribeFrame) {
    auto client = makeClient();
    auto first = subscribed(*client, kPrivateChannel);
    auto second = client->subscribe(kPrivateChannel);
    EXPECT_EQ(first, second);
    EXPECT_EQ(client->wantedChannels(), QStringList{kPrivateChannel});
    // Lets a second frame go out, had one been queued, before the frames are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.frames("pusher:subscribe").size(), 1);
    EXPECT_EQ(service.requests("POST", "/api/v1/broadcasting/auth").size(), 1);
}

// An event's data travels as JSON text inside the JSON frame and is parsed separately. Text that
// is not JSON, or that holds something other than an object such as [1,2], gives an empty map, and
// the event is still delivered. Data sent as an object is taken as it is.
TEST_F(ReverbClientTest, EventDataIsParsedFromJsonTextAndAnythingElseGivesAnEmptyMap) {
    auto client = makeClient();
    auto stream = subscribed(*client, kPrivateChannel);
    auto other = subscribed(*client, "private-other");
    auto events = collect(stream);
    auto otherEvents = collect(other);

    server.publish(kPrivateChannel, "note.saved", {{"id", 5}, {"title", "Grace"}});
    server.publishText(kPrivateChannel, "raw.text", "not json");
    server.publishText(kPrivateChannel, "json.list", "[1,2]");
    server.sendText(*client->socketId(),
                    QStringLiteral(R"({"event":"as.object","channel":"%1","data":{"a":true}})")
                        .arg(kPrivateChannel)
                        .toUtf8());
    // This frame and the next must leave no trace: one names a channel without a stream, the other
    // is not JSON. The connection has to survive both for "last" to arrive.
    server.sendText(*client->socketId(),
                    R"({"event":"no.stream","channel":"private-nobody","data":"{}"})");
    server.sendText(*client->socketId(), "not a frame");
    server.publish(kPrivateChannel, "last", Json::object());

    // Seven frames were sent and five belong to this stream. "last" was sent at the end, so once
    // it is here the two ignored frames have been dealt with.
    ASSERT_TRUE(waitUntil([&] { return events->size() == 5; }));
    const QList<RealtimeEvent> expected = {
        {"note.saved", {{"id", 5}, {"title", "Grace"}}},
        {"raw.text", Json::object()},
        {"json.list", Json::object()},
        {"as.object", {{"a", true}}},
        {"last", Json::object()},
    };
    EXPECT_EQ(*events, expected);
    // Both channels share one connection, so an empty list here shows that events are sorted by
    // channel.
    EXPECT_TRUE(otherEvents->isEmpty());
}

TEST_F(ReverbClientTest, AListenerMayCloseTheClientFromInsideItsEventCallback) {
    auto client = makeClient();
    auto stream = subscribed(*client, kPrivateChannel);
    // Events arrive on the event loop, outside the socket handler, so closing
    // from a listener is safe and ends the stream.
    int delivered = 0;
    bool ended = false;
    stream->listen(
        stream.get(),
        [&](const RealtimeEvent&) {
            ++delivered;
            client->close();
        },
        [&] { ended = true; });
    // One event sets off the whole chain: the listener runs, it closes the client, and the close
    // ends the stream.
    server.publish(kPrivateChannel, "one", Json::object());
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(client->isClosed());
}

// Runs once with an orderly close and once with a broken connection. They differ in the reason,
// "onDone" against "onError: " and a detail; the recovery that follows is the same.
TEST_F(ReverbClientTest, ServerDropIsAbnormalAndTheSameStreamKeepsReceivingAfterReconnect) {
    struct Case {
        DropMode mode;
        QString reasonPrefix;
    };
    for (const auto& c : QList<Case>{{DropMode::Close, "onDone"}, {DropMode::Abort, "onError: "}}) {
        // The list belongs to the fixture, so the second round has to start empty for the count of
        // 1 below to hold.
        abnormal.clear();
        auto client = makeClient();
        auto stream = subscribed(*client, kPrivateChannel);
        auto events = collect(stream);
        // Copied before the drop, because the client gives up its id when the connection goes.
        const QString firstId = *client->socketId();
        int changes = 0;
        QObject::connect(client.get(), &ReverbClient::changed, [&] { ++changes; });

        server.drop(firstId, c.mode);
        ASSERT_TRUE(waitUntil([&] { return !client->socketId(); }));
        ASSERT_EQ(abnormal.size(), 1);
        EXPECT_TRUE(abnormal[0].startsWith(c.reasonPrefix)) << abnormal[0].toStdString();
        EXPECT_FALSE(client->isSubscribed(kPrivateChannel));
        // The wish for a channel outlives the connection, unlike the confirmation. That is why the
        // channel is subscribed again later without another call from here.
        EXPECT_EQ(client->wantedChannels(), QStringList{kPrivateChannel});
        // The lost id and the lost subscription are told in one signal, not one each.
        EXPECT_EQ(changes, 1);

        // The first retry waits 1 s on the app clock.
        EXPECT_EQ(time.nextDueInMs(), 1'000);
        time.advance(999);
        EXPECT_EQ(server.handshakes(), server.acceptedConnections());
        time.advance(1);
        ASSERT_TRUE(waitUntil([&] { return client->isSubscribed(kPrivateChannel); }));
        EXPECT_NE(*client->socketId(), firstId);
        EXPECT_EQ(client->reconnectAttempts(), 0);
        EXPECT_EQ(server.subscribers(kPrivateChannel), QStringList{*client->socketId()});

        // Received by the listener attached before the drop: users of a stream need not do
        // anything when the connection is replaced.
        server.publish(kPrivateChannel, "after.reconnect", {{"n", 1}});
        ASSERT_TRUE(waitUntil([&] { return events->size() == 1; }));
        EXPECT_EQ(events->at(0).event, "after.reconnect");
        client.reset();
        // Waits until the server has let go of this client, so that the next round does not start
        // beside it.
        ASSERT_TRUE(server.waitForConnections(0));
    }
}

// A server back after a long outage is reached again within seconds: the
// waits grow to 5 s and stay there (they grew to 32 s, then 30 s).
TEST_F(ReverbClientTest, ReconnectsBackOffOneTwoFourThenEveryFiveSeconds) {
    auto client = makeClient();
    // The returned stream is let go at once, yet the client still wants the channel and subscribes
    // to it again when the server is back.
    subscribed(*client, kPrivateChannel);
    server.setRefusing(true);
    server.drop(*client->socketId(), DropMode::Abort);

    // Doubles from 1 s up to a limit of 5 s: after 4 s the next step would be 8 s, which becomes 5
    // s.
    const QList<int> expected = {1'000, 2'000, 4'000, 5'000, 5'000, 5'000, 5'000, 5'000};
    QList<int> waits;
    for (int attempt = 1; attempt <= expected.size(); ++attempt) {
        // The client learns of the failure on the event loop, so its count must rise before the
        // wait can be read from the clock.
        ASSERT_TRUE(waitUntil([&] { return client->reconnectAttempts() == attempt; }))
            << "attempt " << attempt;
        // A single timer means that no heartbeat of the lost connection is left, so the next due
        // time can only be the retry's.
        ASSERT_EQ(time.activeTimers(), 1);
        waits.append(int(time.nextDueInMs()));
        const int handshakes = server.handshakes();
        // Stops 1 ms short of the retry, for example 1,999 ms into a wait of 2,000, to show that
        // nothing happens early; the last millisecond then sets it off.
        time.advance(waits.last() - 1);
        EXPECT_EQ(server.handshakes(), handshakes) << "retried early at attempt " << attempt;
        time.advance(1);
        // The eighth retry is not waited for. The event loop has not turned since it started, so
        // the server can be told to accept again before that handshake is answered.
        if (attempt < expected.size())
            ASSERT_TRUE(waitUntil([&] { return server.handshakes() == handshakes + 1; }));
    }
    EXPECT_EQ(waits, expected);
    // One abnormal close for the drop and one for each of the seven refused retries make 8.
    EXPECT_EQ(abnormal.size(), expected.size());

    // The last retry reaches the server again: the sequence starts over.
    server.setRefusing(false);
    ASSERT_TRUE(waitUntil([&] { return client->isSubscribed(kPrivateChannel); }));
    EXPECT_EQ(client->reconnectAttempts(), 0);
    server.drop(*client->socketId(), DropMode::Abort);
    ASSERT_TRUE(waitUntil([&] { return client->reconnectAttempts() == 1; }));
    EXPECT_EQ(time.nextDueInMs(), 1'000);
}

// An event from the client needs a name with the prefix and a channel the server has confirmed. A
// wrong name raises an error, while an event sent too early is dropped without one and is not kept
// for later.
TEST_F(ReverbClientTest, EmitNeedsTheClientPrefixAndAConfirmedChannel) {
    auto sender = makeClient();
    auto receiver = makeClient();
    auto receiverStream = subscribed(*receiver, kPrivateChannel);
    auto received = collect(receiverStream);

    try {
        sender->emitEvent(kPrivateChannel, "session-kicked", Json::object());
        FAIL() << "a name without the prefix must raise";
    } catch (const qv::ArgumentError& e) {
        EXPECT_EQ(e.message(), R"(Client event name must start with "client-")");
    }

    auto senderStream = sender->subscribe(kPrivateChannel);
    auto echoed = collect(senderStream);
    // Subscribed on the line before last but not yet confirmed, so this event goes nowhere.
    sender->emitEvent(kPrivateChannel, "client-session-kicked", {{"early", true}});
    ASSERT_TRUE(waitUntil([&] { return sender->isSubscribed(kPrivateChannel); }));
    sender->emitEvent(kPrivateChannel, "client-x", {{"n", 1}});

    // Frames of one connection keep their order, so the early event would stand first in this list
    // if it had been sent.
    ASSERT_TRUE(waitUntil([&] { return received->size() == 1; }));
    EXPECT_EQ(received->at(0), (RealtimeEvent{"client-x", {{"n", 1}}}));
    ASSERT_TRUE(server.waitForFrames("client-x", 1));
    EXPECT_EQ(server.frames("client-x")[0].text,
              QStringLiteral(R"({"event":"client-x","channel":"%1","data":{"n":1}})")
                  .arg(kPrivateChannel)
                  .toUtf8());
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.frames("client-session-kicked").isEmpty());
    // A client event goes to the others on the channel and not back to its sender.
    EXPECT_TRUE(echoed->isEmpty());
}

TEST_F(ReverbClientTest, ServerPingIsAnsweredWithPong) {
    auto client = makeClient();
    subscribed(*client, kPrivateChannel);
    server.ping(*client->socketId());
    ASSERT_TRUE(server.waitForFrames("pusher:pong", 1));
    // The data of a pong is the text {} in quotes, not an object.
    EXPECT_EQ(server.frames("pusher:pong")[0].text, R"({"event":"pusher:pong","data":"{}"})");
}

// The heartbeat ticks at nine tenths of the timeout and pings if at least eight tenths passed
// without a frame. For 120 s that is a tick every 108 s and a limit of 96 s.
TEST_F(ReverbClientTest, HeartbeatPingsAfterFourFifthsOfTheActivityTimeoutOfSilence) {
    server.setActivityTimeout(120);
    auto client = makeClient();
    subscribed(*client, kPrivateChannel);
    EXPECT_EQ(client->activityTimeoutMs(), 120'000);
    ASSERT_EQ(time.nextDueInMs(), 108'000);

    // A frame 13 s in: at the 108 s tick only 95 s of silence, no ping.
    time.advance(13'000);
    // A ping from the server counts as traffic. Waiting for the pong makes sure that the client
    // has read it before the clock moves on, so the silence is measured from second 13.
    server.ping(*client->socketId());
    ASSERT_TRUE(server.waitForFrames("pusher:pong", 1));
    time.advance(95'000);
    // That a ping does not come cannot be waited for, so the loop runs for 100 ms to give a wrong
    // one time to arrive.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(server.frames("pusher:ping").isEmpty());

    // A frame 120 s in: at the 216 s tick exactly 96 s of silence, a ping.
    time.advance(12'000);
    server.ping(*client->socketId());
    ASSERT_TRUE(server.waitForFrames("pusher:pong", 2));
    time.advance(96'000);
    ASSERT_TRUE(server.waitForFrames("pusher:ping", 1));
    EXPECT_EQ(server.frames("pusher:ping")[0].text, R"({"event":"pusher:ping","data":"{}"})");
}

// An announced 20 s is raised to 30 s. The tick then comes at 27 s, and 27 s of silence is above
// the limit of 24 s, so the first tick already pings.
TEST_F(ReverbClientTest, ShortActivityTimeoutKeepsThirtySeconds) {
    server.setActivityTimeout(20);
    auto client = makeClient();
    subscribed(*client, kPrivateChannel);
    EXPECT_EQ(client->activityTimeoutMs(), 30'000);
    EXPECT_EQ(time.nextDueInMs(), 27'000);
    time.advance(27'000);
    EXPECT_TRUE(server.waitForFrames("pusher:ping", 1));
}

// Hostile figures once wrapped to a 0 ms heartbeat (a ping flood) or a negative
// one (no heartbeat at all): each must give a heartbeat within the clamp.
TEST_F(ReverbClientTest, HostileActivityTimeoutsGiveABoundedHeartbeat) {
    struct Case {
        Json announced;
        int timeoutMs;
    };
    // 4294967.296 s is 2^32 ms, which is 0 once cut to 32 bits; 3,000,000 s is 3,000,000,000 ms,
    // which is negative in a signed 32-bit int; 1e300 fits no integer type. Figures that are too
    // large end at 300 s, and a negative one at 30 s.
    const Case cases[] = {
        {Json(1e300), 300'000},   {Json(4294967.296), 300'000}, {Json(3e6), 300'000},
        {Json(3000000), 300'000}, {Json(-5), 30'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announced.dump());
        server.setActivityTimeout(c.announced);
        auto client = makeClient();
        subscribed(*client, kPrivateChannel);
        EXPECT_EQ(client->activityTimeoutMs(), c.timeoutMs);
        EXPECT_EQ(time.nextDueInMs(), c.timeoutMs * 9 / 10) << "the heartbeat runs";

        // A silent minute: at most one tick per 27 s can ping.
        const int before = int(server.frames("pusher:ping").size());
        // With a timeout of 30 s the ticks fall at 27 s and 54 s, hence two pings at most. With
        // 300 s the first tick is at 270 s, outside this minute.
        for (int s = 0; s < 60; ++s)
            time.advance(1'000);
        waitUntil([] { return false; }, 100);
        const int inMinute = int(server.frames("pusher:ping").size()) - before;
        EXPECT_LE(inMinute, 2);

        // And the heartbeat never stops: within one period a ping follows.
        time.advance(c.timeoutMs);
        // The server's log runs on through the rounds, so the count starts from before. The clock
        // now stands at 360 s, past the tick at 270 s, or at 90 s, past the one at 81 s.
        EXPECT_TRUE(server.waitForFrames("pusher:ping", before + inMinute + 1));
        client->close();
        ASSERT_TRUE(server.waitForConnections(0));
    }
}

TEST_F(ReverbClientTest, CloseEndsStreamsAndNothingReconnects) {
    auto client = makeClient();
    bool ended = false;
    auto stream = subscribed(*client, kPrivateChannel);
    collect(stream, &ended);
    const int handshakes = server.handshakes();

    client->close();
    EXPECT_FALSE(ended) << "the end is delivered on the event loop";
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_TRUE(stream->isDone());
    ASSERT_TRUE(server.waitForConnections(0));
    // A close that the owner asked for is not abnormal, so the callback stays silent.
    EXPECT_TRUE(abnormal.isEmpty());
    // Neither a heartbeat nor a retry is armed any more, which is why two minutes on the clock
    // below start nothing.
    EXPECT_EQ(time.activeTimers(), 0);
    time.advance(120'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.handshakes(), handshakes);

    // The task of connect() is thrown away unawaited, so the error has to leave the call itself;
    // one kept inside the task would not be seen here.
    for (const auto& call : {std::function<void()>([&] { client->subscribe(kPrivateChannel); }),
                             std::function<void()>([&] { (void)client->connect(); })}) {
        try {
            call();
            FAIL() << "a closed client must raise";
        } catch (const qv::StateError& e) {
            EXPECT_EQ(e.message(), "ReverbClient is closed; create a new instance.");
        }
    }
    // A late listener hears the end too.
    bool lateEnded = false;
    collect(stream, &lateEnded);
    EXPECT_TRUE(waitUntil([&] { return lateEnded; }));
}

// A signature belongs to the socket id it was asked for. The reply for the first socket arrives
// when the second is already subscribed, and it must not lead to a frame on the new connection.
TEST_F(ReverbClientTest, LateAuthoriserReplyForAnOldSocketIsDropped) {
    // The first authorisation is held; later ones are signed at once.
    service.on("POST", "/api/v1/broadcasting/auth", FakeResponse::json({{"auth", "held"}}).hang());
    auto client = makeClient();
    client->subscribe(kPrivateChannel);
    // One held request means that the service has the POST and the client is still waiting for its
    // signature.
    ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
    const QString firstId = *client->socketId();
    server.serveConfigAndAuth(service);

    server.drop(firstId, DropMode::Abort);
    ASSERT_TRUE(waitUntil([&] { return !client->socketId(); }));
    // Sets off the first retry, which opens the second socket and asks for a new signature.
    time.advance(1'000);
    ASSERT_TRUE(waitUntil([&] { return client->isSubscribed(kPrivateChannel); }));
    const QString secondId = *client->socketId();

    ASSERT_TRUE(service.releaseHeld());
    // Gives the released reply time to cause a frame, if it were going to.
    waitUntil([] { return false; }, 200);
    const auto subscribes = server.frames("pusher:subscribe");
    // One frame in all: the first socket was lost before its signature came.
    ASSERT_EQ(subscribes.size(), 1);
    EXPECT_EQ(subscribes[0].socketId, secondId);
    EXPECT_TRUE(client->isSubscribed(kPrivateChannel));
}

// An exception from the owner's callback must stay inside the client: it becomes a report of its
// own, and the retry is armed just the same.
TEST_F(ReverbClientTest, AbnormalCloseCallbackThatThrowsDoesNotStopTheReconnect) {
    ReverbClient client(
        server.host(), server.port(), "http", server.appKey(),
        [this](QString s, QString c) { return qv::authorizeChannel(api, s, c); },
        [](const QString&) { throw std::runtime_error("callback failed"); });
    subscribed(client, kPrivateChannel);
    server.drop(*client.socketId(), DropMode::Abort);
    ASSERT_TRUE(waitUntil([&] { return client.reconnectAttempts() == 1; }));
    time.advance(1'000);
    EXPECT_TRUE(waitUntil([&] { return client.isSubscribed(kPrivateChannel); }));

    const auto sent = reports(1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["error_code"], "ws-002");
    EXPECT_EQ(sent[0]["context"], "onAbnormalClose callback threw");
    EXPECT_NE(qv::fromStd(sent[0]["message"]).indexOf("callback failed"), -1);
}

// Covers a refusal with 403 and a reply that lacks the needed field. Neither leads to a subscribe
// frame, and the channel stays wanted, so the next connection asks again by itself.
TEST_F(ReverbClientTest, FailedChannelAuthorisationIsReportedAndTriedAgainOnTheNextConnection) {
    struct Case {
        const char* name;
        FakeResponse answer;
        QString inMessage;
    };
    const QList<Case> cases = {
        {"service refuses", FakeResponse::json(403, {{"message", "This action is unauthorized."}}),
         "This action is unauthorized."},
        {"reply without auth", FakeResponse::json({{"token", "x"}}),
         R"(Realtime auth response missing "auth" field)"},
    };
    for (const auto& c : cases) {
        // reports(1) reads the request log, so the reports of the round before have to be gone.
        service.clearRequests();
        service.on("POST", "/api/v1/broadcasting/auth", c.answer);
        auto client = makeClient();
        client->subscribe(kPrivateChannel);
        const auto sent = reports(1);
        ASSERT_EQ(sent.size(), 1) << c.name;
        EXPECT_EQ(sent[0]["error_code"], "ws-004") << c.name;
        EXPECT_EQ(qv::fromStd(sent[0]["context"]), "Reverb subscribe auth for " + kPrivateChannel);
        EXPECT_NE(qv::fromStd(sent[0]["message"]).indexOf(c.inMessage), -1) << sent[0]["message"];
        EXPECT_FALSE(client->isSubscribed(kPrivateChannel));
        EXPECT_TRUE(server.frames("pusher:subscribe").isEmpty()) << c.name;

        // The next connection asks again, and now the service signs.
        server.serveConfigAndAuth(service);
        server.drop(*client->socketId(), DropMode::Abort);
        ASSERT_TRUE(waitUntil([&] { return client->reconnectAttempts() == 1; }));
        time.advance(1'000);
        EXPECT_TRUE(waitUntil([&] { return client->isSubscribed(kPrivateChannel); })) << c.name;
        // The client goes first, then the log is cleared; the next round's check for no subscribe
        // frame thus sees its own frames only.
        client.reset();
        server.clearFrames();
    }
}

// The blank in the host makes the URL unusable. The failure takes the same path as a lost
// connection: it is reported, counted and tried again after 1 s, then after 2 s.
TEST_F(ReverbClientTest, AUrlThatCannotBeOpenedIsReportedAndRetried) {
    ReverbClient client("bad host", 6001, "http", "k", {}, {});
    client.subscribe(kPrivateChannel);
    const auto sent = reports(1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["error_code"], "ws-001");
    EXPECT_EQ(sent[0]["context"], "Reverb WebSocket connect");
    EXPECT_EQ(client.reconnectAttempts(), 1);
    EXPECT_EQ(time.nextDueInMs(), 1'000);
    time.advance(1'000);
    EXPECT_TRUE(waitUntil([&] { return client.reconnectAttempts() == 2; }));
    EXPECT_EQ(time.nextDueInMs(), 2'000);
}

} // namespace

namespace {

// Qt's message handler is a plain function without user data, so the list it fills has to be
// reached through a global. Null means that nothing is kept.
QStringList* g_lines = nullptr;
void captureLine(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (g_lines)
        g_lines->append(message);
}

// Compares the printed lines of one connection, from connect to close, both in wording and in
// order.
TEST_F(ReverbClientTest, PrintsItsReverbLines) {
    QStringList lines;
    g_lines = &lines;
    // Installed before the client exists, because the connect line is the first one expected.
    const auto previous = qInstallMessageHandler(captureLine);
    {
        auto client = makeClient();
        subscribed(*client, kPrivateChannel);
        const QString id = *client->socketId();
        // This frame and the next go out ahead of the drop on the same socket, so their lines must
        // come before the closing one.
        server.sendText(id, R"({"event":"pusher:error","data":{"code":4201,"message":"late"}})");
        server.sendText(
            id,
            R"({"event":"pusher_internal:subscription_error","channel":"private-z","data":{"status":403}})");
        server.drop(id, DropMode::Close);
        waitUntil([&] { return !client->socketId(); });
    }
    // The old handler returns while the list is still alive and before the pointer is cleared, so
    // no message can be added to a list that is gone.
    qInstallMessageHandler(previous);
    g_lines = nullptr;

    // Messages of others are passed over by their prefix, and the socket id, which is not fixed,
    // is replaced so that the text can be compared.
    QStringList reverb;
    for (QString line : lines)
        if (line.startsWith("Reverb "))
            reverb.append(line.replace(QRegularExpression("socket=[0-9.]+"), "socket=<id>"));
    const QString url = server.connectionUrls().value(0).toString();
    const QStringList expected = {
        "Reverb connect → " + url,
        "Reverb connected: socket=<id> · activity_timeout=30s",
        "Reverb subscribed → " + kPrivateChannel,
        R"(Reverb error: {"code":4201,"message":"late"})",
        R"(Reverb subscription_error → private-z: {"status":403})",
        "Reverb WS closed",
    };
    // Joined into one text, so that a failure shows the two logs as a difference line by line.
    EXPECT_EQ(reverb.join('\n').toStdString(), expected.join('\n').toStdString());
}

} // namespace
