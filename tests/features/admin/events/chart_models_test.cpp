/*
 * Pins the texts, numbers, colours and alerts that event statistics become on their way to cards,
 * charts and distribution rows. Small builders make the stats, buckets and series; functions such
 * as statCards, multiLineChart and overheadModel turn them into plain models that are compared
 * field by field, without widgets or a network. Times count from one fixed instant, so the
 * expected x positions can be computed with the same helpers. Many cases sit right at a limit,
 * where rounding for display and the comparison for an alert may disagree.
 */
#include "features/admin/events/chart_models.h"
#include "features/admin/events/events_format.h"
#include "features/admin/events/stat_cards.h"

#include <gtest/gtest.h>

namespace qv::admin::events {
namespace {

// Minutes are counted from a fixed UTC instant, so at(4) lies 240,000 ms after at(0) on any
// machine.
QDateTime at(qint64 minutes) {
    return QDateTime::fromMSecsSinceEpoch(1'780'000'000'000LL + minutes * 60'000, Qt::UTC);
}
// Chart positions are epoch milliseconds. Values of this size fit a double exactly, so comparing
// them for equality is sound.
double x(qint64 minutes) {
    return double(at(minutes).toMSecsSinceEpoch());
}

// Without a p95 the field stays unset, which differs from a measured latency of 0.
AdminEventBucket bucket(qint64 minute, qint64 count, qint64 fail = 0,
                        std::optional<qint64> p95 = {}) {
    AdminEventBucket b;
    b.t = at(minute);
    b.count = count;
    b.failCount = fail;
    b.p95Ms = p95;
    return b;
}

AdminEventSeries series(const char* name, QList<AdminEventBucket> buckets) {
    AdminEventSeries s;
    s.name = QString::fromLatin1(name);
    s.buckets = std::move(buckets);
    return s;
}

// The map leads from a limit in ms to the number of calls below it, and the counts are cumulative:
// calls under 1000 are counted under 3000 too. A null status leaves the field as it was built.
AdminEventStat stat(const char* name, const char* status, qint64 count,
                    std::map<qint64, qint64> under = {}, const char* category = "external_call") {
    AdminEventStat s;
    s.category = QString::fromLatin1(category);
    s.name = QString::fromLatin1(name);
    if (status)
        s.status = QString::fromLatin1(status);
    s.count = count;
    s.underMs = std::move(under);
    return s;
}

TEST(EventsFormat, YTicksRangeLabelsAndDeployLabels) {
    struct Case {
        const char* unit;
        double value;
        const char* text;
    };
    // From 1000 up, ms turn into seconds and calls into "k", but 1000 gives "1s" in one and "1.0k"
    // in the other. Milliseconds are cut, not rounded: 250.7 gives 250. Negative percentages are
    // raised to 0, and small ones such as 0.4 keep a decimal.
    for (const Case& c :
         {Case{"ms", 999, "999ms"}, Case{"ms", 250.7, "250ms"}, Case{"ms", 1000, "1s"},
          Case{"ms", 2500, "2.5s"}, Case{"%", 0, "0%"}, Case{"%", -3, "0%"}, Case{"%", 0.4, "0.4%"},
          Case{"%", 33.3, "33%"}, Case{"calls", 1000, "1.0k"}, Case{"calls", 1500, "1.5k"},
          Case{"calls", 950, "950"}})
        EXPECT_EQ(formatYTick(QString::fromLatin1(c.unit), c.value), QString::fromUtf8(c.text))
            << c.unit << " " << c.value;
    EXPECT_EQ(rangeLabel("1h"), "last hour");
    EXPECT_EQ(rangeLabel("all"), "all time");
    // An unknown range is shown as it came, while an unknown deploy kind below gets the general
    // word "deploy".
    EXPECT_EQ(rangeLabel("2d"), "2d");
    EXPECT_EQ(deployShortLabel("ship_prod_web"), QString::fromUtf8("⬆ web"));
    EXPECT_EQ(deployShortLabel("ship_prod_backend"), QString::fromUtf8("⬆ backend"));
    EXPECT_EQ(deployShortLabel("rollback"), QString::fromUtf8("⬆ deploy"));
    // The palette wraps round, so a ninth series shares the first one's colour.
    EXPECT_EQ(seriesColor(8), seriesColor(0));
    EXPECT_EQ(seriesColor(3), QColor("#EF4444"));
}

TEST(EventsFormat, DescriptionsMatchExactNamesOnly) {
    ASSERT_TRUE(describeEvent("roundtrip.detect-gemini"));
    EXPECT_TRUE(describeEvent("roundtrip.detect-gemini")->startsWith("POST /detect-gemini"));
    // The lookup respects case, and an unknown name gives no description instead of an empty one.
    EXPECT_FALSE(describeEvent("Roundtrip.detect-gemini"));
    EXPECT_FALSE(describeEvent("nothing.known"));
    // The bare name and its prefixed form share one text, whereas an old name with its own entry
    // is marked as legacy.
    EXPECT_EQ(describeEvent("client-events"), describeEvent("roundtrip.client-events"));
    EXPECT_TRUE(describeEvent("detect-fts")->startsWith("[legacy name] "));
}

TEST(StatCards, TextsAndAlerts) {
    // 175 of 200 under 1 s, 192 under 3 s: 88% under, 4% over.
    auto speed = stat("gemini.detect_scripture", "success", 200, {{1000, 175}, {3000, 192}});
    speed.p50Ms = 420;
    speed.p95Ms = 2100;
    const QList<AdminEventStat> stats{speed, stat("gemini.detect_scripture", "error", 3),
                                      stat("ndi_capture_slow", "error", 51),
                                      stat("ws_disconnect_abnormal", "error", 6)};
    const auto cards = statCards(stats, "1h");
    ASSERT_EQ(cards.size(), 5);
    EXPECT_EQ(cards[0].title, QString::fromUtf8("Gemini detect · last hour"));
    EXPECT_EQ(cards[0].value, "200");
    // 175 of 200 is 87.5%, which rounds up to 88%. The share over 3 s is what the limit leaves:
    // (200 - 192) / 200 = 4%.
    EXPECT_EQ(cards[0].second, QString::fromUtf8("88% under 1s · 4% over 3s"));
    EXPECT_TRUE(cards[0].help.endsWith("count 200, p50 420ms, p95 2100ms."));
    EXPECT_FALSE(cards[0].alert);
    // Failures are summed over all names: 3 + 51 + 6 = 60.
    EXPECT_EQ(cards[1].value, "60");
    EXPECT_TRUE(cards[1].alert);
    EXPECT_TRUE(cards[2].alert);
    EXPECT_TRUE(cards[3].alert);
    // 3 of 203 is 1.478%. Only the detect call counts here, not the other 57 failures.
    EXPECT_EQ(cards[4].value, "1.5%");
    EXPECT_EQ(cards[4].second, "3 fail / 203 total");
}

TEST(StatCards, FailRateAndThresholdTable) {
    struct Case {
        qint64 ok, failed;
        const char* value;
        bool alert;
    };
    // A rate of exactly 10% raises the alert, and 1 of 12, 8.3%, does not. With no calls at all a
    // dash is shown and nothing is divided by zero.
    for (const Case& c :
         {Case{27, 3, "10%", true}, Case{11, 1, "8.3%", false}, Case{0, 0, "—", false}}) {
        // A timeout counts as a failure just as an error does.
        const auto cards = statCards({stat("gemini_detect_scripture", "success", c.ok),
                                      stat("gemini_detect_scripture", "timeout", c.failed)},
                                     "1h");
        EXPECT_EQ(cards[4].value, QString::fromUtf8(c.value)) << c.ok << "/" << c.failed;
        EXPECT_EQ(cards[4].alert, c.alert) << c.ok << "/" << c.failed;
    }
    // 9.96 % is written with one decimal and stays below the alert.
    auto almost = statCards({stat("gemini.detect_scripture", "success", 9004),
                             stat("gemini.detect_scripture", "error", 996)},
                            "1h")[4];
    EXPECT_EQ(almost.value, "10.0%");
    // The alert compares the raw rate, 996 of 10,000. Testing the displayed 10.0 instead would
    // raise it.
    EXPECT_FALSE(almost.alert);
    EXPECT_EQ(statCards({stat("gemini_detect_scripture", "success", 27),
                         stat("gemini_detect_scripture", "error", 3)},
                        "1h")[4]
                  .second,
              "3 fail / 30 total");

    // This card counts records whatever their status, so 51 successes alert too. The limit itself,
    // 50, is still quiet.
    for (const auto& [count, alert] : {std::pair{50, false}, std::pair{51, true}})
        EXPECT_EQ(statCards({stat("ndi_capture_slow", "success", count)}, "1h")[2].alert, alert);
    // The same rule with a limit of 5: the sixth disconnect raises the alert.
    for (const auto& [count, alert] : {std::pair{5, false}, std::pair{6, true}})
        EXPECT_EQ(statCards({stat("ws_disconnect_abnormal", "error", count)}, "1h")[3].alert,
                  alert);
    // Records without a status are not failures, so the nine of them leave the count at 0.
    const auto green = statCards(
        {stat("roundtrip.define", "success", 4), stat("roundtrip.define", nullptr, 9)}, "1h");
    EXPECT_EQ(green[1].value, "0");
    EXPECT_EQ(green[1].second, "all green");
    // The legacy name is used when the current one has no success record.
    EXPECT_EQ(statCards({stat("gemini_detect_scripture", "success", 7)}, "1h")[0].value, "7");
}

TEST(MultiLineChart, AxesLinesAndCaptions) {
    AdminEventDeployMarker web;
    web.t = at(2);
    web.kind = "ship_prod_web";
    const QList<AdminEventSeries> all{series("roundtrip.define", {bucket(0, 40), bucket(4, 80)}),
                                      series("http_timeout", {bucket(1, 2)})};
    const auto model = multiLineChart(all, {}, {web}, volumeValue, "calls");
    ASSERT_FALSE(model.caption);
    // The top is the largest value plus a tenth: 80 * 1.1 = 88. The time axis runs from the first
    // to the last sample over all series and is split into four steps, here one minute each.
    EXPECT_EQ(model.axes, (ChartAxes{x(0), x(4), 88, 20, (x(4) - x(0)) / 4}));
    ASSERT_EQ(model.lines.size(), 2);
    EXPECT_EQ(model.lines[1].color, seriesColor(1));
    EXPECT_EQ(model.deploys, (QList<DeployLine>{{x(2), QString::fromUtf8("⬆ web")}}));

    // The second argument names the hidden series. Hiding all of them gives another caption than a
    // series that has no buckets.
    EXPECT_EQ(
        multiLineChart(all, {"roundtrip.define", "http_timeout"}, {}, volumeValue, "calls").caption,
        "No data in this range (or all series hidden)");
    EXPECT_EQ(multiLineChart({series("a.b", {})}, {}, {}, volumeValue, "calls").caption,
              "No samples in range");
    // Hiding the first keeps the second's palette position.
    EXPECT_EQ(multiLineChart(all, {"roundtrip.define"}, {}, volumeValue, "calls").lines[0].color,
              seriesColor(1));
    const auto zero =
        multiLineChart({series("a.b", {bucket(0, 0), bucket(1, 0)})}, {}, {}, volumeValue, "calls");
    // With nothing but zeros the maximum is taken as 1, so the axis keeps a height: 1 * 1.1.
    EXPECT_DOUBLE_EQ(zero.axes.yMax, 1.1);
    EXPECT_DOUBLE_EQ(zero.axes.gridInterval, 1);
}

TEST(MultiLineChart, FailureRateSkipsEmptyBucketsAndIntrinsicSeries) {
    // The buckets hold 1 failure of 3, no calls, and 0 of 4. In http_timeout every call is a
    // failure by nature, so its rate would be a constant 100% and it is left out; the last series
    // has no failures and is left out too.
    const QList<AdminEventSeries> all{
        series("roundtrip.define", {bucket(0, 3, 1), bucket(1, 0), bucket(2, 4, 0)}),
        series("http_timeout", {bucket(0, 5, 5)}), series("gemini.match_song", {bucket(0, 9)})};
    const auto picked = failureRateSeries(all);
    ASSERT_EQ(picked.size(), 1);
    const auto model = multiLineChart(picked, {}, {}, failureRateValue, "%");
    ASSERT_EQ(model.lines.size(), 1);
    // The bucket without calls has no rate and gives no point, but 0 of 4 is a real 0% and stays.
    EXPECT_EQ(model.lines[0].points.size(), 2);
    EXPECT_NEAR(model.lines[0].points[0].y(), 33.33, 0.01);
    EXPECT_TRUE(failureRateSeries({all[1]}).isEmpty());
    // The tooltip drops the decimals, 33.3 to 33, and writes "?" for a series without a name.
    const QString tip = tooltipText(qint64(x(0)), {{"roundtrip.define", 33.3}, {"", 2}}, "%");
    EXPECT_EQ(tip, timeLabel(qint64(x(0))) + "\nroundtrip.define  33 %\n?  2 %");
}

TEST(DetectLatency, AxisTopLinesAndKpis) {
    DetectLatencyData data;
    EXPECT_EQ(detectLatencyChart(data, {}).caption, "No successful detect calls in this range");
    DetectLatencyBucket a;
    a.t = at(0);
    a.p50Ms = 600;
    a.p95Ms = 2730;
    DetectLatencyBucket b;
    b.t = at(8);
    b.p50Ms = 700;
    data.buckets = {a, b};
    const auto model = detectLatencyChart(data, {});
    // The top of 4000 fits a tenth of headroom before rounding up to a full thousand: 2730 becomes
    // 3003, which no longer fits under 3000.
    EXPECT_EQ(model.axes, (ChartAxes{x(0), x(8), 4000, 500, (x(8) - x(0)) / 4}));
    ASSERT_EQ(model.lines.size(), 2);
    // The second bucket has no p95, so that line has one point while the p50 line has two.
    EXPECT_EQ(model.lines[1].points.size(), 1);
    EXPECT_TRUE(detectLatencyChart(data, {"p50", "p95"}).lines.isEmpty());
    data.buckets = {b};
    b.p95Ms.reset();
    // By the same steps a largest value of 700 becomes 770 and then 1000.
    EXPECT_DOUBLE_EQ(detectLatencyChart(data, {}).axes.yMax, 1000);

    struct Case {
        DetectLatencyKpis kpis;
        QStringList values;
        QList<bool> alerts;
    };
    // The second value is the second field less the last one: (80 - 30) / 100 = 50%. The third is
    // the last field's own share, which alerts at 71% but not at 70%. Zero calls give 0.0%
    // throughout instead of a division by zero.
    for (const Case& c :
         {Case{{0, 0, 0, 0, 0}, {"0", "0.0%", "0.0%", "0.0%", "0.0%"}, {0, 0, 0, 0, 0}},
          Case{{100, 80, 0, 0, 30}, {"100", "50.0%", "30.0%", "0.0%", "0.0%"}, {0, 0, 0, 0, 0}},
          Case{{100, 71, 6, 0, 71}, {"100", "0.0%", "71.0%", "6.0%", "0.0%"}, {0, 0, 1, 1, 0}},
          Case{{100, 70, 0, 5, 70}, {"100", "0.0%", "70.0%", "0.0%", "5.0%"}, {0, 0, 0, 0, 0}}}) {
        const auto kpis = detectLatencyKpis(c.kpis);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(kpis[i].value, c.values[i]) << kpis[i].label.toStdString();
            EXPECT_EQ(kpis[i].alert, c.alerts[i]) << kpis[i].label.toStdString();
        }
    }
}

TEST(Overhead, VerdictsNamesAndAxes) {
    // The pairs sit on both sides of the limits: below 100 ms is healthy, 100 to 299 is watch, and
    // 300 or more is problem.
    for (const auto& [d, word] : {std::pair{99, "healthy"}, std::pair{100, "watch"},
                                  std::pair{299, "watch"}, std::pair{300, "problem"}}) {
        AdminEventTimeseries data;
        // Overhead is the round trip's p95 less the Gemini p95 of the same bucket: 900 - 100 = 800
        // first, then (500 + d) - 500 = d.
        data.series = {
            series("roundtrip.detect-gemini", {bucket(0, 1, 0, 900), bucket(1, 1, 0, 500 + d)}),
            series("gemini.detect_scripture", {bucket(0, 1, 0, 100), bucket(1, 1, 0, 500)})};
        const auto model = overheadModel(data);
        ASSERT_EQ(model.kind, OverheadModel::Kind::Chart);
        EXPECT_EQ(model.lastD, d);
        EXPECT_TRUE(model.subtitle.startsWith(QString::fromLatin1(word) +
                                              QString::fromUtf8(" — Laravel adds ") +
                                              QString::number(d) + "ms · latest bucket "))
            << d;
        EXPECT_EQ(model.maxD, 800); // the verdict follows the newest, not the largest
        // This chart leaves a fifth of headroom: 800 * 1.2 = 960.
        EXPECT_DOUBLE_EQ(model.axes.yMax, 960);
    }
    AdminEventTimeseries negative;
    negative.series = {series("detect-gemini", {bucket(0, 1, 0, 100)}),
                       series("gemini_detect_scripture", {bucket(0, 1, 0, 300)})};
    const auto zero = overheadModel(negative);
    // 100 - 300 would be -200; a negative overhead is drawn as 0.
    EXPECT_EQ(zero.points, (QList<QPointF>{{x(0), 0}}));
    // The top is 360 although the only point is 0, which fits a floor at the problem limit: 300 *
    // 1.2.
    EXPECT_DOUBLE_EQ(zero.axes.yMax, 360);
    // Newer names win over the legacy ones.
    negative.series.append(series("roundtrip.detect-gemini", {bucket(0, 1, 0, 500)}));
    // 500 - 300 = 200 shows that the newer round trip name is used, though it was appended last;
    // the old one would give 0. The Gemini side still falls back to its legacy name.
    EXPECT_EQ(overheadModel(negative).lastD, 200);

    AdminEventTimeseries apart;
    // Both series exist but have no bucket time in common, so there is nothing to subtract. That
    // is told apart from a series that is absent.
    apart.series = {series("roundtrip.detect-gemini", {bucket(0, 1, 0, 100)}),
                    series("gemini.detect_scripture", {bucket(1, 1, 0, 50)})};
    EXPECT_EQ(overheadModel(apart).kind, OverheadModel::Kind::NoOverlap);
    EXPECT_EQ(overheadModel({}).kind, OverheadModel::Kind::MissingSeries);
    // The value is cut to whole milliseconds, 140.6 to 140.
    EXPECT_EQ(overheadTooltip(QPointF(x(0), 140.6)),
              timeLabel(qint64(x(0))) + "\nLaravel overhead  140 ms");
}

TEST(Distribution, RowsColoursAndSelection) {
    struct Case {
        std::map<qint64, qint64> under;
        qint64 threshold;
        const char* text;
        QRgb color;
        double fraction;
    };
    // 946 of 1000 is 94.6%: it reads 95% but is still amber, so the colour does not follow the
    // rounded text. 150 of 100 is capped at 100%, which keeps the bar within its track.
    for (const Case& c : {Case{{{1000, 70}}, 1000, "70% of 100", 0xEF4444, 0.70},
                          Case{{{2000, 96}}, 2000, "96% of 100", 0x10B981, 0.96},
                          Case{{{1000, 946}}, 1000, "95% of 100", 0xF59E0B, 1.0},
                          Case{{{1000, 150}}, 1000, "100% of 100", 0x10B981, 1.0}}) {
        // The text "95% of 100" serves as the mark of the one case that needs 1000 calls to reach
        // a fraction of a percent.
        auto s = stat("roundtrip.define", "success", c.text == QString("95% of 100") ? 1000 : 100,
                      c.under);
        const auto row = distributionRow(s, c.threshold);
        if (s.count == 1000) {
            EXPECT_EQ(row.text, "95% of 1000");
        } else {
            EXPECT_EQ(row.text, c.text);
            EXPECT_DOUBLE_EQ(row.fraction, c.fraction);
        }
        // The mask removes the opaque alpha that rgb() adds, since the colours in the table have
        // none.
        EXPECT_EQ(row.color.rgb() & 0xFFFFFF, c.color) << c.text;
    }
    // These two must be filtered out, one for its error status and the other for its category.
    QList<AdminEventStat> stats{stat("a.err", "error", 5),
                                stat("x", "success", 5, {}, "client_error")};
    // The nine stats alternate between the two accepted categories and count from 1 to 9.
    for (int i = 0; i < 9; ++i)
        stats.append(stat("api.call", "success", i + 1, {}, i % 2 ? "api_call" : "external_call"));
    const auto picked = distributionStats(stats);
    ASSERT_EQ(picked.size(), 8);
    // The first eight are kept in their given order, counts 1 to 8. Picking by size would have
    // dropped the 1 and kept the 9.
    EXPECT_EQ(picked.first().count, 1);
    EXPECT_EQ(picked.last().count, 8);
}

} // namespace
} // namespace qv::admin::events
