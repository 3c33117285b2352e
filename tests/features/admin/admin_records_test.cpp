/*
 * Checks how admin JSON turns into records, how the latency histogram is read, how query paths are
 * built and how ranges and user names are resolved. In general a missing or null field takes a
 * default and a wrong type throws FormatError, but some fields are required and some optional
 * measurements are simply dropped when unreadable. Each test makes its own input and shares no
 * state, so their order does not matter. Neither widgets nor requests are involved.
 */
#include "features/admin/admin_event.h"
#include "features/admin/admin_events_chart.h"
#include "features/admin/admin_events_repository.h"
#include "features/admin/admin_look.h"
#include "features/admin/admin_user.h"

#include "base/errors.h"

#include <gtest/gtest.h>

namespace qv::admin {
namespace {

TEST(AdminUserTest, ParsesWithDefaultsAndDerivedNames) {
    // A numeric id is accepted and held as text. With neither a first name nor an e-mail to draw
    // on, the initial is a question mark.
    const AdminUser bare = AdminUser::fromJson(Json{{"id", 7}});
    EXPECT_EQ(bare.id, "7");
    EXPECT_EQ(bare.firstName, "");
    EXPECT_EQ(bare.email, "");
    EXPECT_FALSE(bare.avatar.has_value());
    EXPECT_FALSE(bare.isBlocked);
    EXPECT_FALSE(bare.isAdmin);
    EXPECT_FALSE(bare.createdAt.has_value());
    EXPECT_EQ(bare.initial(), "?");

    const AdminUser blanks = AdminUser::fromJson(
        Json{{"id", "u1"}, {"first_name", "  "}, {"last_name", "Okafor"}, {"avatar", ""}});
    // fullName() leaves out the blank first name, while initial() takes the first character as it
    // stands, here a space.
    EXPECT_EQ(blanks.fullName(), "Okafor");
    EXPECT_EQ(blanks.initial(), " ") << "the untrimmed first name is not empty";
    EXPECT_EQ(blanks.avatar, QString()) << "an empty avatar stays empty text";

    // Without a first name the initial comes from the e-mail, in upper case. A missing id is no
    // error and gives empty text.
    const AdminUser byEmail = AdminUser::fromJson(Json{{"email", "zoe@example.org"}});
    EXPECT_EQ(byEmail.initial(), "Z");
    EXPECT_EQ(byEmail.id, "");
}

TEST(AdminUserTest, WrongTypesFailAndBadDatesAreAbsent) {
    EXPECT_THROW(AdminUser::fromJson(Json{{"first_name", 3}}), FormatError);
    EXPECT_THROW(AdminUser::fromJson(Json{{"is_admin", "yes"}}), FormatError);
    EXPECT_THROW(AdminUser::fromJson(Json{{"created_at", 5}}), FormatError);
    // A stamp of the right type that is not a date is tolerated and counts as no date, unlike the
    // number above, which throws.
    EXPECT_FALSE(AdminUser::fromJson(Json{{"created_at", "soon"}}).createdAt.has_value());
}

TEST(AdminUserTest, CreatedAtKeepsTheZoneOfTheStamp) {
    const auto utc = AdminUser::fromJson(Json{{"created_at", "2024-03-05T23:30:00Z"}}).createdAt;
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->timeSpec(), Qt::UTC);
    EXPECT_EQ(formatDate(*utc), "05 Mar 2024");
    // 01:30 on 6 March at +02:00 is 23:30 UTC on 5 March, so the printed day is the 5th.
    const auto offset =
        AdminUser::fromJson(Json{{"created_at", "2024-03-06T01:30:00+02:00"}}).createdAt;
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->timeSpec(), Qt::UTC);
    EXPECT_EQ(formatDate(*offset), "05 Mar 2024") << "held as UTC, not shifted to local time";
    // A stamp without a zone is taken as local time and keeps its day.
    const auto local = AdminUser::fromJson(Json{{"created_at", "2024-12-01T08:00:00"}}).createdAt;
    ASSERT_TRUE(local);
    EXPECT_EQ(local->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(formatDate(*local), "01 Dec 2024");
}

TEST(SystemInfoTest, MissingSectionsTakeDefaultsAndWrongOnesFail) {
    const SystemInfo info = SystemInfo::fromJson(
        Json{{"detection", {{"gemini_model", "gm-2"}}},
             {"transcription", {{"deepgram_model", "dg-3"}, {"deepgram_key_loaded", true}}}});
    EXPECT_EQ(info.geminiModel, "gm-2");
    EXPECT_FALSE(info.geminiKeyLoaded);
    EXPECT_EQ(info.deepgramModel, "dg-3");
    EXPECT_TRUE(info.deepgramKeyLoaded);
    EXPECT_EQ(info.appEnv, "");
    EXPECT_EQ(info.ssmPath, "");
    // A section that is null counts as missing, whereas a text in place of a section, as below, is
    // refused.
    EXPECT_EQ(SystemInfo::fromJson(Json{{"detection", nullptr}}), SystemInfo{});
    EXPECT_THROW(SystemInfo::fromJson(Json{{"environment", "prod"}}), FormatError);
}

// The histogram is cumulative: of 100 calls 40 took less than 500 ms, 70 less than 1000 and 90
// less than 2000. The last ten lie beyond its bounds.
AdminEventStat histogramStat(qint64 count) {
    return AdminEventStat::fromJson(Json{{"category", "api_call"},
                                         {"name", "roundtrip.detect-gemini"},
                                         {"count", count},
                                         {"under_ms", {{"500", 40}, {"1000", 70}, {"2000", 90}}}});
}

// At a bound the share is read off directly. Between bounds it is interpolated: 250 is halfway
// from 0 to 500, so 20 of 100, and 1500 is halfway from 70 to 90, so 80. Past the last bound it
// stays at 90, as the histogram says nothing about slower calls.
TEST(AdminEventStatTest, PercentUnderInterpolatesTheHistogram) {
    const AdminEventStat stat = histogramStat(100);
    const struct {
        qint64 threshold;
        double share;
    } cases[] = {{1000, 0.70}, {250, 0.20}, {1500, 0.80}, {3000, 0.90}, {500, 0.40}, {0, 0.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(stat.percentUnder(c.threshold), c.share, 1e-9) << c.threshold;
    // With a count of zero the result is 0 for every threshold instead of a division by zero.
    const AdminEventStat none = histogramStat(0);
    for (const auto& c : cases)
        EXPECT_EQ(none.percentUnder(c.threshold), 0.0);
    // 20 calls under 100 ms out of a count of 10 give 2.0, so callers must be ready for a share
    // above 1.
    const AdminEventStat overfull = AdminEventStat::fromJson(
        Json{{"category", "c"}, {"name", "n"}, {"count", 10}, {"under_ms", {{"100", 20}}}});
    EXPECT_DOUBLE_EQ(overfull.percentUnder(100), 2.0) << "not clamped";
}

TEST(AdminEventStatTest, HistogramDropsUnreadableEntriesAndTruncatesReals) {
    const AdminEventStat stat =
        AdminEventStat::fromJson(Json{{"category", "c"},
                                      {"name", "n"},
                                      {"count", 12.7},
                                      {"avg_ms", nullptr},
                                      {"under_ms", {{"900", 12.9}, {"fast", 3}, {"100", "two"}}}});
    EXPECT_EQ(stat.count, 12);
    // 12.9 is cut to 12, not rounded. "fast" is no number of milliseconds and "two" is no count,
    // so those entries are left out and the rest stays.
    EXPECT_EQ(stat.underMs, (std::map<qint64, qint64>{{900, 12}}));
    EXPECT_FALSE(stat.avgMs);
    // A list in place of the object gives an empty histogram and does not throw.
    EXPECT_TRUE(AdminEventStat::fromJson(
                    Json{{"category", "c"}, {"name", "n"}, {"count", 1}, {"under_ms", {1, 2}}})
                    .underMs.empty());
    // Both 1e300 and 18446744073709551615, which is 2^64 - 1, are too large for a qint64. They are
    // dropped one by one, so the entry for 300 survives.
    const AdminEventStat huge = AdminEventStat::fromJson(
        Json{{"category", "c"},
             {"name", "n"},
             {"count", 1},
             {"under_ms", {{"100", 1e300}, {"200", 18446744073709551615ULL}, {"300", 4}}}});
    EXPECT_EQ(huge.underMs, (std::map<qint64, qint64>{{300, 4}}));
}

// A valid event that the tests below spoil one field at a time. Its real duration and null
// metadata are allowed.
Json eventJson(qint64 id) {
    return Json{{"id", id},
                {"created_at", "2026-03-01T09:30:00Z"},
                {"category", "api_call"},
                {"name", "roundtrip.detect-gemini"},
                {"duration_ms", 412.8},
                {"status", "success"},
                {"metadata", nullptr}};
}

TEST(AdminEventTest, ParsesByItsRulesAndFailsTheWholeListOnOneBadEvent) {
    const AdminEvent e = AdminEvent::fromJson(eventJson(5));
    EXPECT_EQ(e.id, 5);
    // The fraction is cut off, so 412.8 becomes 412, and null metadata becomes an empty object
    // that can be used without a check for null.
    EXPECT_EQ(e.durationMs, 412);
    EXPECT_EQ(e.metadata, Json::object());
    EXPECT_FALSE(e.userId);
    EXPECT_EQ(e.createdAt.timeSpec(), Qt::LocalTime) << "shown in local time";
    // Compares the instants, so the test holds in any time zone: only the way the time is shown
    // changes, not the moment.
    EXPECT_EQ(e.createdAt.toMSecsSinceEpoch(),
              QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC).toMSecsSinceEpoch());

    Json bad = eventJson(6);
    bad["duration_ms"] = "slow";
    // The first event is good, yet the whole list is refused; no shortened list is returned.
    EXPECT_THROW(parseEventList(Json{{"events", {eventJson(1), bad}}}), FormatError);
    Json nameless = eventJson(7);
    nameless.erase("name");
    EXPECT_THROW(AdminEvent::fromJson(nameless), FormatError);
    EXPECT_THROW(parseEventList(Json{{"events", {eventJson(1), 3}}}), FormatError);
    // Numbers that do not fit are refused however written, never wrapped.
    for (const Json& id :
         {Json(18446744073709551615ULL), Json(9223372036854775808.0), Json(1e300)}) {
        // 9223372036854775808.0 is 2^63, one more than the largest qint64, so this catches a range
        // check that is off by one at the limit.
        Json huge = eventJson(8);
        huge["id"] = id;
        EXPECT_THROW(AdminEvent::fromJson(huge), FormatError) << id.dump();
    }
    // An events field that is null or missing means an empty list, not an error.
    EXPECT_TRUE(parseEventList(Json{{"events", nullptr}}).isEmpty());
    EXPECT_TRUE(parseEventList(Json{{"data", Json::array()}}).isEmpty());
}

TEST(AdminEventTest, LatencyRecordsAreLenientWhereTheRulesSaySo) {
    const DetectLatencyData data = DetectLatencyData::fromJson(
        Json{{"range", "1h"},
             {"bucket_seconds", 60},
             {"to", "2026-03-01T10:00:00Z"},
             {"buckets", {{{"t", "2026-03-01T09:59:00Z"}, {"count", 3}, {"p95_ms", "n/a"}}}},
             {"kpis", nullptr}});
    ASSERT_EQ(data.buckets.size(), 1);
    // An unreadable percentile is left absent and its bucket is kept, so one bad measurement does
    // not cost the whole answer. The same goes for 1e300 below, which does not fit.
    EXPECT_FALSE(data.buckets[0].p95Ms);
    EXPECT_FALSE(DetectLatencyBucket::fromJson(
                     Json{{"t", "2026-03-01T09:59:00Z"}, {"count", 3}, {"p50_ms", 1e300}})
                     .p50Ms);
    // The start may be missing, and null kpis take their defaults. Kpis of the wrong type still
    // throw, as the next check shows.
    EXPECT_FALSE(data.from);
    EXPECT_EQ(data.kpis, DetectLatencyKpis{});
    EXPECT_THROW(DetectLatencyData::fromJson(Json{{"range", "1h"},
                                                  {"bucket_seconds", 60},
                                                  {"to", "2026-03-01T10:00:00Z"},
                                                  {"kpis", "none"}}),
                 FormatError);
    const AdminEventTimeseries ts = AdminEventTimeseries::fromJson(
        Json{{"range", "6h"},
             {"bucket_seconds", 300},
             {"from", "2026-03-01T04:00:00Z"},
             {"to", "2026-03-01T10:00:00Z"},
             {"series",
              {{{"name", "http_timeout"},
                {"buckets", {{{"t", "2026-03-01T09:55:00Z"}, {"count", 4}, {"fail_count", 1}}}}}}},
             {"deploy_markers", {{{"t", "2026-03-01T08:00:00Z"}, {"kind", "ship_prod_web"}}}}});
    ASSERT_EQ(ts.series.size(), 1);
    EXPECT_EQ(ts.series[0].buckets[0].failCount, 1);
    EXPECT_TRUE(ts.from);
    EXPECT_EQ(ts.deployMarkers[0].kind, "ship_prod_web");
    // The series that stands for no data is named with a dash.
    EXPECT_EQ(AdminEventSeries::empty().name, "-");
}

TEST(AdminEventsPathsTest, QueriesAreEncodedAsFormComponentsInOrder) {
    // The plain list path carries a limit of 200 without the caller asking for it.
    EXPECT_EQ(AdminEventsRepository::listPath(), "/api/v1/admin/events?limit=200");
    // In form encoding a space becomes a plus sign, and the & becomes %26 so that it does not end
    // the value and start another parameter.
    EXPECT_EQ(AdminEventsRepository::timeseriesPath(QStringLiteral("1h"), QStringLiteral("a b&c")),
              "/api/v1/admin/events/timeseries?range=1h&user_id=a+b%26c");
    EXPECT_EQ(AdminEventsRepository::timeseriesPath(QStringLiteral("6h"), std::nullopt),
              "/api/v1/admin/events/timeseries?range=6h");
    EXPECT_EQ(AdminEventsRepository::detectLatencyPath(QStringLiteral("all")),
              "/api/v1/admin/events/detect-latency?range=all");
    EXPECT_EQ(AdminEventsRepository::statsPath(std::nullopt), "/api/v1/admin/events/stats");
    // The time goes in as local and must come out in UTC with milliseconds and a Z, its colons
    // encoded as %3A. The result is the same in any zone.
    const QDateTime local = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC).toLocalTime();
    EXPECT_EQ(AdminEventsRepository::statsPath(local),
              "/api/v1/admin/events/stats?from=2026-03-01T09%3A30%3A00.000Z");
}

TEST(AdminEventsChartHelpersTest, RangeStartsAndDisplayNames) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Gives the age of a range's start in whole seconds. It reads the optional unchecked, so it
    // must not be called for "all", which has no start.
    auto ago = [&](const char* code) {
        return (now - adminEventsRangeToFrom(QString::fromLatin1(code))->toMSecsSinceEpoch()) /
               1000;
    };
    // The function reads the clock again after now was taken, hence the tolerance of two seconds.
    EXPECT_NEAR(ago("10m"), 600, 2);
    EXPECT_NEAR(ago("1w"), 604'800, 2);
    // "1m" is 30 days, or 2,592,000 seconds. Unknown codes such as "1M" and the empty one fall
    // back to one day, 86,400 seconds.
    EXPECT_NEAR(ago("1m"), 2'592'000, 2);
    EXPECT_NEAR(ago("1M"), 86'400, 2) << "codes are case-sensitive";
    EXPECT_NEAR(ago(""), 86'400, 2);
    EXPECT_FALSE(adminEventsRangeToFrom(QStringLiteral("all")));

    QList<AdminUser> users{
        AdminUser::fromJson(Json{{"id", "u1"}, {"first_name", " Ada "}}),
        AdminUser::fromJson(Json{{"id", "u2"}, {"first_name", " "}, {"email", "b@x.org"}})};
    EXPECT_EQ(displayUserName(users, std::nullopt), "Everyone");
    // The name is trimmed, and a blank one gives way to the e-mail.
    EXPECT_EQ(displayUserName(users, QStringLiteral("u1")), "Ada");
    EXPECT_EQ(displayUserName(users, QStringLiteral("u2")), "b@x.org");
    // An id that is not in the list is shown itself, cut to eight characters with an ellipsis. One
    // of exactly eight stays whole.
    EXPECT_EQ(displayUserName(users, QStringLiteral("abcdefghij")), QStringLiteral("abcdefgh…"));
    EXPECT_EQ(displayUserName(users, QStringLiteral("abcdefgh")), "abcdefgh");
}

} // namespace
} // namespace qv::admin
