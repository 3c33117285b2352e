#include "admin_fixture.h"

#include "features/admin/admin_events_chart.h"
#include "support/task_probe.h"

#include <QUrlQuery>

namespace qv::admin::test {
namespace {

Json seriesReply(const std::string& range, const std::string& name) {
    return Json{{"range", range},
                {"bucket_seconds", 60},
                {"to", "2026-03-01T10:00:00Z"},
                {"series", {{{"name", name}, {"buckets", Json::array()}}}}};
}

Json latencyReply(const std::string& range, qint64 total) {
    return Json{{"range", range},
                {"bucket_seconds", 60},
                {"to", "2026-03-01T10:00:00Z"},
                {"kpis", {{"total", total}}}};
}

class AdminEventsChartTest : public AdminFixture {
protected:
    AdminEventsChartTest() {
        // Each answer names the range and the user it was asked for.
        service.on("GET", "/api/v1/admin/events/timeseries", [](const RecordedRequest& r) {
            // Form encoding: "+" is a blank.
            const QUrlQuery q(QString::fromUtf8(r.query()).replace(QLatin1Char('+'), "%20"));
            const std::string range = toStd(q.queryItemValue(QStringLiteral("range")));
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

    const AdminEventsChartState& chart() { return container->read(adminEventsChartProvider); }
    AdminEventsChartNotifier& notifier() { return container->notifier(adminEventsChartProvider); }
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
        ASSERT_TRUE(waitUntil([&] { return !chart().loading; }));
        ASSERT_EQ(targets().size(), 2);
        service.clearRequests();
    }

    state::Subscription keep;
};

TEST_F(AdminEventsChartTest, StartsWithOneHourForEveryone) {
    signIn(staff());
    keep = container->listen(adminEventsChartProvider, [](const AdminEventsChartState&) {});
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
    settle();
    EXPECT_TRUE(targets().isEmpty()) << "the same range sends nothing";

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
    time.advance(60'000);
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_EQ(targets().size(), 2);
}

TEST_F(AdminEventsChartTest, UserFilterGoesToTheTimeSeriesOnly) {
    start();
    qv::test::run(notifier().setUserId(QStringLiteral("a b&c")));
    EXPECT_EQ(targets(), (QStringList{"/api/v1/admin/events/timeseries?range=1h&user_id=a+b%26c",
                                      "/api/v1/admin/events/detect-latency?range=1h"}));
    EXPECT_EQ(chart().data->series[0].name, "for:a b&c");
    service.clearRequests();
    qv::test::run(notifier().setUserId(QStringLiteral("a b&c")));
    EXPECT_EQ(targets().size(), 2) << "the same id again still fetches";
    service.clearRequests();
    qv::test::run(notifier().setUserId(std::nullopt));
    EXPECT_EQ(targets().first(), "/api/v1/admin/events/timeseries?range=1h");
    EXPECT_FALSE(chart().userId);
}

TEST_F(AdminEventsChartTest, AFailureKeepsTheDataAndSetsTheError) {
    start();
    const auto before = chart().data;
    service.on("GET", "/api/v1/admin/events/detect-latency",
               FakeResponse::json(500, {{"message", "latency down"}}));
    qv::test::run(notifier().refresh());
    EXPECT_EQ(chart().data, before);
    ASSERT_TRUE(chart().error);
    EXPECT_TRUE(chart().error->contains(QStringLiteral("latency down")));
    EXPECT_FALSE(chart().loading);

    service.on("GET", "/api/v1/admin/events/detect-latency",
               FakeResponse::json(latencyReply("1h", 9)));
    time.advance(60'000);
    ASSERT_TRUE(waitUntil([&] { return !chart().error; })) << "the poll goes on";
    EXPECT_EQ(chart().detectLatency->kpis.total, 9);
}

TEST_F(AdminEventsChartTest, ASlowAnswerForThePreviousRangeNeverReplacesTheNewOne) {
    start();
    service.on("GET", "/api/v1/admin/events/timeseries?range=3h",
               FakeResponse::json(seriesReply("3h", "slow")).delay(400));
    auto slow = qv::test::launch(notifier().setRange(QStringLiteral("3h")));
    ASSERT_TRUE(service.waitForRequests(2));
    qv::test::run(notifier().setRange(QStringLiteral("24h")));
    EXPECT_EQ(chart().data->range, "24h");
    ASSERT_TRUE(slow->wait());
    EXPECT_EQ(chart().range, "24h");
    EXPECT_EQ(chart().data->range, "24h") << "the late 3h answer is dropped";
    EXPECT_EQ(chart().detectLatency->range, "24h");
    EXPECT_FALSE(chart().loading);
}

TEST_F(AdminEventsChartTest, TogglesBuildNewSetsWithoutFetching) {
    start();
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
    const auto all =
        qv::test::run(state::future(*container, adminEventsStatsProvider(QStringLiteral("all"))));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].count, 3);
    qv::test::run(state::future(*container, adminEventsStatsProvider(QStringLiteral("1h"))));
    const auto sent = service.requests("GET", "/api/v1/admin/events/stats");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].target, "/api/v1/admin/events/stats");
    const QString expectedFrom =
        QDateTime::fromMSecsSinceEpoch(time.nowMs() - 3'600'000, Qt::UTC)
            .toString(QStringLiteral("yyyy-MM-ddTHH'%3A'mm'%3A'ss.zzz'Z'"));
    EXPECT_EQ(QString::fromUtf8(sent[1].target),
              QStringLiteral("/api/v1/admin/events/stats?from=") + expectedFrom);
}

} // namespace
} // namespace qv::admin::test
