/*
 * Drives the charts' notifier against scripted replies and a fake clock, and checks both the
 * requests it sends and the state it shows. The fixture installs replies that echo what was asked,
 * and start() signs in, waits out the first pair of requests and clears the request log. A test
 * then calls the notifier or advances the clock and reads chart() and targets(). Polls and retries
 * come only when the clock is advanced, while answers travel over loopback, so their effects are
 * waited for.
 */
#include "admin_fixture.h"

#include "features/admin/admin_events_chart.h"
#include "support/task_probe.h"

#include <QUrlQuery>

namespace qv::admin::test {
namespace {

// One series with no buckets: its name is a marker that tests read back to tell which answer the
// chart took in.
Json seriesReply(const std::string& range, const std::string& name) {
    return Json{{"range", range},
                {"bucket_seconds", 60},
                {"to", "2026-03-01T10:00:00Z"},
                {"series", {{{"name", name}, {"buckets", Json::array()}}}}};
}

// The total is the marker here: 5 in the fixture's replies, 9 in the reply that ends a failure.
Json latencyReply(const std::string& range, qint64 total) {
    return Json{{"range", range},
                {"bucket_seconds", 60},
                {"to", "2026-03-01T10:00:00Z"},
                {"kpis", {{"total", total}}}};
}

// The replies are installed in the constructor, before anyone signs in, so the first fetch finds
// them. A test that calls service.on for the same path later has its own reply used from then on.
class AdminEventsChartTest : public AdminFixture {
protected:
    AdminEventsChartTest() {
        // Each answer names the range and the user it was asked for.
        service.on("GET", "/api/v1/admin/events/timeseries", [](const RecordedRequest& r) {
            // Form encoding: "+" is a blank.
            const QUrlQuery q(QString::fromUtf8(r.query()).replace(QLatin1Char('+'), "%20"));
            const std::string range = toStd(q.queryItemValue(QStringLiteral("range")));
            // FullyDecoded turns %26 back into an ampersand, so user_id=a+b%26c comes out as "a
            // b&c" and names the series "for:a b&c".
            const std::string user =
                toStd(q.queryItemValue(QStringLiteral("user_id"), QUrl::FullyDecoded));
            return FakeResponse::json(seriesReply(range, "for:" + user));
        });
        service.on("GET", "/api/v1/admin/events/detect-latency", [](const RecordedRequest& r) {
            const QUrlQuery q(QString::fromUtf8(r.query()));
            return FakeResponse::json(
                latencyReply(toStd(q.queryItemValue(QStringLiteral("range"))), 5));
        });
    }

    // Reads the container anew on each call, so a waitUntil condition sees the state of that
    // moment.
    const AdminEventsChartState& chart() { return container->read(adminEventsChartProvider); }
    AdminEventsChartNotifier& notifier() { return container->notifier(adminEventsChartProvider); }
    // Keeps only the two charts' paths, so that other traffic such as client error reports does
    // not upset the counts. The order is that of arrival, and comparisons with a list depend on
    // it.
    QStringList targets() {
        QStringList out;
        for (const auto& r : service.requests())
            if (r.path().startsWith("/api/v1/admin/events/"))
                out << QString::fromUtf8(r.target);
        return out;
    }
    // Starts the charts for a staff account and waits for the first answers.
    void start() {
        signIn(staff());
        keep = container->listen(adminEventsChartProvider, [](const AdminEventsChartState&) {});
        // A failed ASSERT leaves start() only: gtest records it and the calling test runs on.
        ASSERT_TRUE(waitUntil([&] { return !chart().loading; }));
        ASSERT_EQ(targets().size(), 2);
        // From here on targets() holds only what the test itself caused.
        service.clearRequests();
    }

    // A member of the derived fixture, so it is destroyed before the base destructor resets the
    // container it listens to.
    state::Subscription keep;
};

TEST_F(AdminEventsChartTest, StartsWithOneHourForEveryone) {
    signIn(staff());
    keep = container->listen(adminEventsChartProvider, [](const AdminEventsChartState&) {});
    // The answers come in through the event loop, which has not run since the listen.
    EXPECT_TRUE(chart().loading);
    ASSERT_TRUE(waitUntil([&] { return !chart().loading; }));
    EXPECT_EQ(targets(), (QStringList{"/api/v1/admin/events/timeseries?range=1h",
                                      "/api/v1/admin/events/detect-latency?range=1h"}));
    ASSERT_TRUE(chart().data);
    EXPECT_EQ(chart().data->range, "1h");
    EXPECT_EQ(chart().detectLatency->kpis.total, 5);
    EXPECT_FALSE(chart().error);
}

TEST_F(AdminEventsChartTest, RangeChangesFetchBothAndRestartThePoll) {
    start();
    qv::test::run(notifier().setRange(QStringLiteral("1h")));
    // Gives a request sent by mistake time to arrive before the list is checked for being empty.
    settle();
    EXPECT_TRUE(targets().isEmpty()) << "the same range sends nothing";

    // The range changes 30 s into the poll's minute. An unrestarted poll would come due 30 s
    // later, within the 59 s advanced below; a restarted one comes due at 59 + 1 = 60 s.
    time.advance(30'000);
    qv::test::run(notifier().setRange(QStringLiteral("6h")));
    EXPECT_EQ(targets(), (QStringList{"/api/v1/admin/events/timeseries?range=6h",
                                      "/api/v1/admin/events/detect-latency?range=6h"}));
    EXPECT_EQ(chart().data->range, "6h");
    service.clearRequests();

    time.advance(59'000);
    settle();
    EXPECT_TRUE(targets().isEmpty()) << "the poll was restarted by the range change";
    time.advance(1'000);
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_EQ(targets(), (QStringList{"/api/v1/admin/events/timeseries?range=6h",
                                      "/api/v1/admin/events/detect-latency?range=6h"}));
    service.clearRequests();
    // One more full minute shows that the restarted poll repeats, with one pair of requests each
    // time.
    time.advance(60'000);
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_EQ(targets().size(), 2);
}

TEST_F(AdminEventsChartTest, UserFilterGoesToTheTimeSeriesOnly) {
    start();
    // The id holds a blank and an ampersand on purpose: unencoded, the ampersand would end the
    // value and begin another parameter.
    qv::test::run(notifier().setUserId(QStringLiteral("a b&c")));
    EXPECT_EQ(targets(), (QStringList{"/api/v1/admin/events/timeseries?range=1h&user_id=a+b%26c",
                                      "/api/v1/admin/events/detect-latency?range=1h"}));
    EXPECT_EQ(chart().data->series[0].name, "for:a b&c");
    service.clearRequests();
    // Unlike setRange, setUserId does not skip an unchanged value.
    qv::test::run(notifier().setUserId(QStringLiteral("a b&c")));
    EXPECT_EQ(targets().size(), 2) << "the same id again still fetches";
    service.clearRequests();
    qv::test::run(notifier().setUserId(std::nullopt));
    // Without an id the parameter is left out, not sent empty.
    EXPECT_EQ(targets().first(), "/api/v1/admin/events/timeseries?range=1h");
    EXPECT_FALSE(chart().userId);
}

TEST_F(AdminEventsChartTest, AFailureKeepsTheDataAndSetsTheError) {
    start();
    const auto before = chart().data;
    service.on("GET", "/api/v1/admin/events/detect-latency",
               FakeResponse::json(500, {{"message", "latency down"}}));
    // Only the latency request fails and the time series still answers, yet one failure of the
    // pair is enough to set the error.
    qv::test::run(notifier().refresh());
    EXPECT_EQ(chart().data, before);
    ASSERT_TRUE(chart().error);
    EXPECT_TRUE(chart().error->contains(QStringLiteral("latency down")));
    EXPECT_FALSE(chart().loading);

    service.on("GET", "/api/v1/admin/events/detect-latency",
               FakeResponse::json(latencyReply("1h", 9)));
    // A 500 also brings a retry after a second, so this minute covers the retry as well as the
    // poll.
    time.advance(60'000);
    ASSERT_TRUE(waitUntil([&] { return !chart().error; })) << "the poll goes on";
    EXPECT_EQ(chart().detectLatency->kpis.total, 9);
}

// A failure the service gets over (unavailable, failing, busy) is asked
// again after 1, 2 and 4 s, then every 5 s, and said since when it lasts; a
// refusal comes back the same and waits for the minute's poll.
TEST_F(AdminEventsChartTest, AFailureThatPassesIsAskedAgainWithinSeconds) {
    struct Case {
        const char* name;
        FakeResponse reply;
        // Whether this status is one that is retried within seconds, or one that waits for the
        // poll.
        bool again;
    };
    const QList<Case> cases{
        {"unavailable", FakeResponse::json(503, {{"message", "busy"}}), true},
        {"failing", FakeResponse::json(500, {{"message", "series down"}}), true},
        {"too many requests", FakeResponse::json(429, {{"message", "slow down"}}), true},
        {"refused", FakeResponse::json(403, {{"message", "no"}}), false},
    };
    start();
    // The cases share one chart, so each has to leave it without an error and with the poll as its
    // only timer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/v1/admin/events/timeseries", c.reply);
        // The minute's poll is the first to fail.
        ASSERT_EQ(time.activeTimers(), 1) << "only the poll";
        // The due time is taken before the clock moves. The clock stands still while the reply
        // travels, so the poll's sending and its failure carry this same time.
        const QDateTime failedAt =
            QDateTime::fromMSecsSinceEpoch(time.nowMs() + time.nextDueInMs());
        time.advance(time.nextDueInMs());
        ASSERT_TRUE(waitUntil([&] { return chart().error.has_value(); }));
        EXPECT_EQ(chart().failingSince, failedAt);
        EXPECT_EQ(chart().retrying, c.again);
        if (c.again) {
            // Each round advances waits[i], lets that retry fail and then looks for a timer of
            // waits[i + 1]. The five rounds take 1 + 2 + 4 + 5 + 5 = 17 s, well short of the
            // minute at which the poll would mix its own requests in.
            const QList<int> waits{1'000, 2'000, 4'000, 5'000, 5'000, 5'000};
            EXPECT_TRUE(time.hasTimerDueIn(waits[0]));
            for (int i = 0; i + 1 < waits.size(); ++i) {
                // Cleared in each round so that the wait below counts this retry's pair and not an
                // earlier one.
                service.clearRequests();
                time.advance(waits[i]);
                ASSERT_TRUE(service.waitForRequests(2)) << "asked again after " << waits[i];
                // The next timer is set when the failure is handled, which is later than the
                // request's arrival at the service, so it has to be waited for.
                ASSERT_TRUE(waitUntil([&] { return time.hasTimerDueIn(waits[i + 1]); }))
                    << "then waits " << waits[i + 1];
                EXPECT_EQ(chart().failingSince, failedAt) << "since the first failure";
                EXPECT_TRUE(chart().retrying);
            }
        } else {
            EXPECT_EQ(time.activeTimers(), 1) << "only the poll";
        }
        // The service answers again: everything is current.
        service.on("GET", "/api/v1/admin/events/timeseries",
                   FakeResponse::json(seriesReply("1h", "back")));
        // The next timer is the 5 s retry in the cases asked again, and the minute's poll in the
        // refused one.
        time.advance(time.nextDueInMs());
        ASSERT_TRUE(waitUntil([&] { return !chart().error; }));
        EXPECT_FALSE(chart().failingSince);
        EXPECT_FALSE(chart().retrying);
        EXPECT_EQ(chart().data->series[0].name, "back");
        EXPECT_EQ(time.activeTimers(), 1) << "the retry stopped";
    }
}

// A service that takes the request and never answers: the figures are marked
// old a few seconds after the fetch was sent, dated from its sending, and the
// time-out's failure keeps that date.
TEST_F(AdminEventsChartTest, AHangingServiceIsMarkedFromTheFetchThatGotNoAnswer) {
    start();
    // Only the time series hangs. The latency request is answered, so one missing answer is enough
    // for the mark.
    service.on("GET", "/api/v1/admin/events/timeseries", FakeResponse::json({}).hang());
    // Worked out before the clock moves: the moment the poll comes due is the moment its fetch is
    // sent.
    const QDateTime sentAt = QDateTime::fromMSecsSinceEpoch(time.nowMs() + time.nextDueInMs());
    time.advance(time.nextDueInMs());
    ASSERT_TRUE(service.waitForRequests(2));
    settle();
    EXPECT_FALSE(chart().failingSince) << "no mark while an answer may still come quickly";

    time.advance(AdminEventsChartNotifier::kNoAnswerMs);
    ASSERT_TRUE(waitUntil([&] { return chart().failingSince.has_value(); }));
    EXPECT_EQ(chart().failingSince, sentAt);
    EXPECT_FALSE(chart().error) << "the charts stay while the answer is awaited";
    EXPECT_TRUE(chart().data);

    // The request's deadline runs on the fake clock from its sending, and kNoAnswerMs of it is
    // already gone, so a whole time-out more is certain to pass it.
    time.advance(ApiClient::kDefaultTimeout.count());
    ASSERT_TRUE(waitUntil([&] { return chart().error.has_value(); }));
    EXPECT_EQ(chart().failingSince, sentAt) << "the outage began when the fetch was sent";
    // Lets go of the request the service still holds before the fixture is taken down.
    service.releaseHeld();
}

// The refresh button's fetch is said while it is on its way, and its failure
// stays said until the service answers.
TEST_F(AdminEventsChartTest, ARefreshSaysItRunsAndThatItFailed) {
    start();
    service.on("GET", "/api/v1/admin/events/timeseries",
               FakeResponse::json(seriesReply("1h", "slow")).delay(300));
    // launch returns while the fetch is under way, and the delayed reply keeps it so for the next
    // check; run would return only when refreshing is false again.
    auto pressed = qv::test::launch(notifier().refresh());
    EXPECT_TRUE(chart().refreshing);
    ASSERT_TRUE(pressed->wait());
    EXPECT_FALSE(chart().refreshing);
    EXPECT_FALSE(chart().refreshFailedAt);

    service.on("GET", "/api/v1/admin/events/timeseries",
               FakeResponse::json(503, {{"message", "busy"}}));
    // The clock does not move during the refresh, so its failure is stamped with exactly this
    // time.
    const QDateTime at = qv::now();
    qv::test::run(notifier().refresh());
    EXPECT_FALSE(chart().refreshing);
    EXPECT_EQ(chart().refreshFailedAt, at);
    service.clearRequests();
    time.advance(1'000);
    ASSERT_TRUE(service.waitForRequests(2));
    // The 2 s timer shows that the first retry's failure has been handled; only then does
    // comparing refreshFailedAt prove anything.
    ASSERT_TRUE(waitUntil([&] { return time.hasTimerDueIn(2'000); }));
    EXPECT_EQ(chart().refreshFailedAt, at) << "a retry that fails too leaves it said";

    service.on("GET", "/api/v1/admin/events/timeseries",
               FakeResponse::json(seriesReply("1h", "back")));
    time.advance(2'000);
    ASSERT_TRUE(waitUntil([&] { return !chart().error; }));
    EXPECT_FALSE(chart().refreshFailedAt);
}

TEST_F(AdminEventsChartTest, ASlowAnswerForThePreviousRangeNeverReplacesTheNewOne) {
    start();
    // The route with the query catches the 3h request alone; the 24h one still gets the fixture's
    // echo.
    service.on("GET", "/api/v1/admin/events/timeseries?range=3h",
               FakeResponse::json(seriesReply("3h", "slow")).delay(400));
    auto slow = qv::test::launch(notifier().setRange(QStringLiteral("3h")));
    // The 3h requests must have reached the service before the range moves on, or there would be
    // no late answer to drop.
    ASSERT_TRUE(service.waitForRequests(2));
    qv::test::run(notifier().setRange(QStringLiteral("24h")));
    EXPECT_EQ(chart().data->range, "24h");
    // Lets the 3h call run to its end, so the checks below see what it left behind.
    ASSERT_TRUE(slow->wait());
    EXPECT_EQ(chart().range, "24h");
    EXPECT_EQ(chart().data->range, "24h") << "the late 3h answer is dropped";
    EXPECT_EQ(chart().detectLatency->range, "24h");
    EXPECT_FALSE(chart().loading);
}

TEST_F(AdminEventsChartTest, TogglesBuildNewSetsWithoutFetching) {
    start();
    // The first call for a key hides it and the next shows it again. Series and latency lines have
    // a set each, so one toggle leaves the other's set alone.
    notifier().toggleSeriesVisible(QStringLiteral("http_timeout"));
    notifier().toggleDetectLatencyLine(QStringLiteral("p95"));
    EXPECT_EQ(chart().hiddenSeries, QSet<QString>{QStringLiteral("http_timeout")});
    EXPECT_EQ(chart().hiddenDetectLatencyLines, QSet<QString>{QStringLiteral("p95")});
    notifier().toggleSeriesVisible(QStringLiteral("http_timeout"));
    EXPECT_TRUE(chart().hiddenSeries.isEmpty());
    qv::test::run(notifier().setRange(QStringLiteral("24h")));
    EXPECT_EQ(chart().hiddenDetectLatencyLines.size(), 1) << "kept across range changes";
}

TEST_F(AdminEventsChartTest, SignOutStopsThePoll) {
    start();
    signOut();
    // Three poll periods, then more rounds than usual for a stray request to turn up.
    time.advance(180'000);
    settle(20);
    EXPECT_TRUE(targets().isEmpty());
}

TEST_F(AdminEventsChartTest, StatsFollowTheRangeStart) {
    signIn(staff());
    service.on(
        "GET", "/api/v1/admin/events/stats",
        FakeResponse::json(
            {{"stats",
              {{{"category", "api_call"}, {"name", "roundtrip.detect-gemini"}, {"count", 3}}}}}));
    // Members live while watched, as the statistics strip watches them.
    auto watchAll =
        container->listen(adminEventsStatsProvider(QStringLiteral("all")), [](const auto&) {});
    auto watchHour =
        container->listen(adminEventsStatsProvider(QStringLiteral("1h")), [](const auto&) {});
    // "all" is watched and awaited first, which is why sent[0] is its request and sent[1] that of
    // "1h".
    const auto all =
        qv::test::run(state::future(*container, adminEventsStatsProvider(QStringLiteral("all"))));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].count, 3);
    qv::test::run(state::future(*container, adminEventsStatsProvider(QStringLiteral("1h"))));
    const auto sent = service.requests("GET", "/api/v1/admin/events/stats");
    // Two requests although each member is both watched and awaited: the future shares the fetch
    // of the listener.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].target, "/api/v1/admin/events/stats");
    // One hour is 3,600,000 ms. The quoted %3A writes the colons already encoded, as they stand in
    // the raw target: at 10:00:00.000 the text ends in T09%3A00%3A00.000Z.
    const QString expectedFrom =
        QDateTime::fromMSecsSinceEpoch(time.nowMs() - 3'600'000, Qt::UTC)
            .toString(QStringLiteral("yyyy-MM-ddTHH'%3A'mm'%3A'ss.zzz'Z'"));
    EXPECT_EQ(QString::fromUtf8(sent[1].target),
              QStringLiteral("/api/v1/admin/events/stats?from=") + expectedFrom);
}

} // namespace
} // namespace qv::admin::test
