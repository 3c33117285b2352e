/*
 * Exercises the live events feed, which starts from a list fetched over HTTP and grows by messages
 * heard on a realtime channel. startLive() seeds the list and waits until the feed is subscribed;
 * publishEvents() sends messages and waits until each has been heard. The feed collects what it
 * hears and merges it on a timer, so a test has to advance the clock before it reads feed() or
 * ids(). The outage tests stop the servers and bring them back on the same ports.
 */
#include "admin_fixture.h"

#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "features/admin/admin_events_notifier.h"

namespace qv::admin::test {
namespace {

const QString kChannel = QStringLiteral("private-admin.events");

// Events differ by id alone, so the tests tell them apart and check their order by it.
Json eventJson(qint64 id) {
    return Json{{"id", id},
                {"created_at", "2026-03-01T09:30:00Z"},
                {"user_id", "u1"},
                {"category", "api_call"},
                {"name", "roundtrip.detect-gemini"},
                {"duration_ms", 300},
                {"status", "success"}};
}

// Both ends are included and the newest comes first: seedOf(1, 3) lists 3, 2, 1.
Json seedOf(qint64 from, qint64 to) {
    Json events = Json::array();
    for (qint64 id = to; id >= from; --id)
        events.push_back(eventJson(id));
    return Json{{"events", events}};
}

class AdminEventsFeedTest : public AdminFixture {
protected:
    const AdminEventsState& feed() { return container->read(adminEventsProvider); }
    AdminEventsNotifier& notifier() { return container->notifier(adminEventsProvider); }

    // Starts the feed for a staff account and waits until it listens.
    void startLive(Json seed = seedOf(1, 3)) {
        // The seed has to be in place before the listen below, which starts the fetch.
        service.on("GET", "/api/v1/admin/events", FakeResponse::json(seed));
        signIn(staff());
        subscription = container->listen(adminEventsProvider, [](const AdminEventsState&) {});
        ASSERT_TRUE(waitUntil([&] { return !feed().loading; }));
        // The end of loading says only that the seed is in. A message published before the
        // subscription stands would be missed.
        ASSERT_TRUE(realtime.waitForSubscriber(kChannel));
        // The test hears the channel after the feed, so when the test has an
        // event the feed has it too.
        auto client = qv::test::run(state::future(*container, realtimeClientProvider));
        stream = client->subscribe(kChannel);
        stream->listen(&context, [this](const RealtimeEvent&) { ++heard; });
        settle();
    }
    // Waits for each message to be heard before returning, so the clock is not advanced past one
    // still on its way.
    void publish(Json data) {
        const int before = heard;
        realtime.publish(kChannel, QStringLiteral("AdminEventCreated"), data);
        ASSERT_TRUE(waitUntil([&] { return heard == before + 1; }));
    }
    // Both ends are included: 10 to 58 makes 49 messages.
    void publishEvents(qint64 from, qint64 to) {
        for (qint64 id = from; id <= to; ++id)
            publish(Json{{"event", eventJson(id)}});
    }
    QList<qint64> ids() {
        QList<qint64> out;
        for (const auto& e : feed().events)
            out << e.id;
        return out;
    }

    QObject context;
    std::shared_ptr<RealtimeStream> stream;
    // Goes up for malformed messages too, which is why publish() can wait on it for them as well.
    int heard = 0;
    state::Subscription subscription;
};

TEST_F(AdminEventsFeedTest, SeededTwoHundredPlusTenNewerKeepsTheTwoHundredNewest) {
    startLive(seedOf(1, 200));
    EXPECT_EQ(feed().events.size(), 200);
    publishEvents(201, 210);
    EXPECT_EQ(feed().events.size(), 200) << "nothing merged before the flush";
    // The flush brings the list to 210 events, and the ten lowest ids, 1 to 10, fall out.
    time.advance(AdminEventsNotifier::kFlushMs);
    const QList<qint64> shown = ids();
    ASSERT_EQ(shown.size(), 200);
    EXPECT_EQ(shown.first(), 210);
    EXPECT_EQ(shown.last(), 11);
    // Ascending when read backwards means descending as shown, newest first.
    EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
}

TEST_F(AdminEventsFeedTest, FiftyInOneSecondPauseTheFeedUntilResumed) {
    startLive();
    // Ids 10 to 58 are 49 events, one below the rate that pauses; with the three seeded ones the
    // list holds 52.
    publishEvents(10, 58);
    time.advance(1000);
    EXPECT_EQ(feed().eventsPerSecond, 49);
    EXPECT_FALSE(feed().paused) << "49 a second stays live";
    EXPECT_EQ(feed().events.size(), 52);

    // Ids 100 to 149 are exactly 50, which is enough to pause.
    publishEvents(100, 149);
    time.advance(1000);
    EXPECT_EQ(feed().eventsPerSecond, 50);
    EXPECT_TRUE(feed().paused);
    EXPECT_EQ(feed().events.first().id, 149) << "what arrived before the pause is merged";

    publishEvents(300, 304);
    time.advance(1000);
    EXPECT_EQ(feed().events.first().id, 149) << "dropped while paused";
    EXPECT_EQ(feed().eventsPerSecond, 5) << "still counted";
    EXPECT_TRUE(feed().paused);
    time.advance(1000);
    EXPECT_EQ(feed().eventsPerSecond, 0) << "a quiet second shows 0";
    EXPECT_TRUE(feed().paused);

    // The quiet second above did not end the pause; it takes this call.
    notifier().resumeLive();
    EXPECT_FALSE(feed().paused);
    publishEvents(400, 400);
    time.advance(AdminEventsNotifier::kFlushMs);
    EXPECT_EQ(feed().events.first().id, 400);
    // 3 seeded + 49 + 50 + 1 after the resume = 103; the five of 300 to 304 are not among them.
    EXPECT_EQ(feed().events.size(), 103) << "the events dropped while paused stay lost";
}

TEST_F(AdminEventsFeedTest, ASteadyRateReplacesTheStateOnce) {
    startLive();
    int changes = 0;
    auto counting =
        container->listen(adminEventsProvider, [&](const AdminEventsState&) { ++changes; });
    qint64 next = 10;
    QList<int> perTick;
    for (int second = 0; second < 3; ++second) {
        // Three fresh ids a second (10 to 12, 13 to 15, 16 to 18), so no message repeats an
        // earlier one.
        publishEvents(next, next + 2);
        next += 3;
        // Taken after the arrivals, so that only the changes made by the clock's advance are
        // counted.
        const int before = changes;
        time.advance(1000);
        perTick << changes - before;
    }
    // Each second: one merge of the three arrivals; the first also sets the rate.
    EXPECT_EQ(perTick, (QList<int>{2, 1, 1}));
    EXPECT_EQ(feed().eventsPerSecond, 3);
}

TEST_F(AdminEventsFeedTest, MalformedMessagesAreNeitherShownNorCounted) {
    startLive();
    // Three broken shapes follow: no event at all, an event without a name, and text in place of
    // the event.
    publish(Json{{"note", "no event here"}});
    Json nameless = eventJson(50);
    nameless.erase("name");
    publish(Json{{"event", nameless}});
    publish(Json{{"event", "text"}});
    publishEvents(51, 51);
    time.advance(1000);
    // Four messages were heard, and only 51 counts.
    EXPECT_EQ(feed().eventsPerSecond, 1);
    EXPECT_EQ(ids(), (QList<qint64>{51, 3, 2, 1}));
}

TEST_F(AdminEventsFeedTest, ANonAdminAccountNeverAsksForTheAdminChannel) {
    service.on("GET", "/api/v1/admin/events", FakeResponse::json(seedOf(1, 2)));
    signIn(staff(false));
    auto keep = container->listen(adminEventsProvider, [](const AdminEventsState&) {});
    ASSERT_TRUE(waitUntil([&] { return !feed().loading; }));
    time.advance(5000);
    settle(20);
    EXPECT_EQ(ids(), (QList<qint64>{2, 1}));
    // A private channel is authorised over HTTP before it is subscribed to, so the frames, the
    // auth requests and the subscribers are all checked for an attempt.
    for (const auto& frame : realtime.frames(QStringLiteral("pusher:subscribe")))
        EXPECT_NE(frame.data().value("channel", std::string()), toStd(kChannel));
    EXPECT_TRUE(service.requests("POST", "/api/v1/broadcasting/auth").isEmpty());
    EXPECT_TRUE(realtime.subscribers(kChannel).isEmpty());
}

TEST_F(AdminEventsFeedTest, ASeedFailureShowsItsTextAndLiveEventsStillArrive) {
    startLive();
    service.on("GET", "/api/v1/admin/events", FakeResponse::json(503, {{"message", "busy"}}));
    // The first start succeeds so that startLive()'s waits hold; the feed is then built anew and
    // its seed meets the 503.
    container->invalidate(adminEventsProvider);
    ASSERT_TRUE(waitUntil([&] { return !feed().loading; }));
    EXPECT_TRUE(feed().events.isEmpty());
    ASSERT_TRUE(feed().error);
    EXPECT_TRUE(feed().error->contains(QStringLiteral("busy"))) << feed().error->toStdString();
    // Gives the rebuilt feed time to listen to the channel before the next message goes out.
    settle(20);
    publishEvents(7, 7);
    time.advance(AdminEventsNotifier::kFlushMs);
    EXPECT_EQ(ids(), QList<qint64>{7});
}

// The service (its API and its realtime server) away for two minutes, then
// back: the feed says from when it stopped receiving, is subscribed again
// within a few seconds of the return (not after a wait that grew to half a
// minute), and takes in the events made while it was away, each once.
TEST_F(AdminEventsFeedTest, AfterAnOutageTheFeedIsBackWithinSecondsWithWhatItMissed) {
    startLive(seedOf(1, 3));
    auto client = qv::test::run(state::future(*container, realtimeClientProvider));
    // The ports are kept because the clients go on using the addresses they were given at the
    // start.
    const quint16 servicePort = service.port();
    const quint16 realtimePort = realtime.port();
    // The clock stands still while the servers stop, so the loss is dated exactly now.
    const QDateTime lost = qv::now();
    service.shutdown();
    realtime.stop();
    ASSERT_TRUE(waitUntil([&] { return feed().disconnectedSince.has_value(); }));
    EXPECT_EQ(*feed().disconnectedSince, lost);

    // Every attempt finds nothing; each waits until the one before has failed.
    qint64 away = 0;
    int attempt = 1;
    for (;; ++attempt) {
        ASSERT_TRUE(waitUntil([&] { return client->reconnectAttempts() == attempt; }))
            << "attempt " << attempt;
        // Checked after the wait above, so the loop ends with a further attempt already pending
        // when the servers return.
        if (away >= 120'000)
            break;
        const int wait = ReverbClient::reconnectDelayMs(attempt);
        time.advance(wait);
        away += wait;
    }
    EXPECT_EQ(*feed().disconnectedSince, lost) << "said from the first loss on";

    // Back, with two events made while the feed was away.
    service.on("GET", "/api/v1/admin/events", FakeResponse::json(seedOf(1, 5)));
    // The new list is installed before the service listens again, so the first fetch to get
    // through finds events 4 and 5.
    ASSERT_TRUE(service.listenOn(servicePort));
    ASSERT_TRUE(realtime.listenOn(realtimePort));
    time.advance(5'000);
    ASSERT_TRUE(realtime.waitForSubscriber(kChannel))
        << "not subscribed again 5 s after the service's return (attempt " << attempt << ")";
    ASSERT_TRUE(waitUntil([&] { return !feed().disconnectedSince; }));
    ASSERT_TRUE(waitUntil([&] {
        return ids() == (QList<qint64>{5, 4, 3, 2, 1});
    })) << "what was made meanwhile is fetched once";
    // publish() counts on the stream taken before the outage, so this also needs the client to
    // have subscribed that one again.
    publishEvents(6, 6);
    time.advance(AdminEventsNotifier::kFlushMs);
    EXPECT_EQ(ids(), (QList<qint64>{6, 5, 4, 3, 2, 1}));
}

// An event made as the channel came back is both in the list fetched then
// and heard on the channel after it: it is listed once.
TEST_F(AdminEventsFeedTest, AnEventFetchedOnTheWayBackAndThenHeardIsListedOnce) {
    startLive(seedOf(1, 3));
    auto client = qv::test::run(state::future(*container, realtimeClientProvider));
    const quint16 realtimePort = realtime.port();
    // Only the realtime server goes away; the API stays up for the fetch made on the way back.
    realtime.stop();
    ASSERT_TRUE(waitUntil([&] { return feed().disconnectedSince.has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return client->reconnectAttempts() == 1; }));
    service.on("GET", "/api/v1/admin/events", FakeResponse::json(seedOf(1, 4)));
    ASSERT_TRUE(realtime.listenOn(realtimePort));
    time.advance(5'000);
    ASSERT_TRUE(realtime.waitForSubscriber(kChannel));
    ASSERT_TRUE(waitUntil([&] { return ids() == (QList<qint64>{4, 3, 2, 1}); }));
    // Event 4 was already fetched and 5 is new, so the list ends with five entries and not six.
    publishEvents(4, 5);
    time.advance(AdminEventsNotifier::kFlushMs);
    EXPECT_EQ(ids(), (QList<qint64>{5, 4, 3, 2, 1}));
}

TEST_F(AdminEventsFeedTest, SignOutEndsTheFeed) {
    startLive();
    signOut();
    EXPECT_TRUE(feed().events.isEmpty());
    EXPECT_FALSE(feed().loading);
    // The realtime client went with the session, the test's stream with it:
    // whatever still arrives must not reach the feed.
    realtime.publish(kChannel, QStringLiteral("AdminEventCreated"), Json{{"event", eventJson(90)}});
    // The message was sent past the fixture's publish(), which would wait for a count that no
    // longer moves.
    settle();
    time.advance(2000);
    EXPECT_TRUE(feed().events.isEmpty()) << "no listener, no timers";
    EXPECT_EQ(feed().eventsPerSecond, 0);
}

} // namespace
} // namespace qv::admin::test
