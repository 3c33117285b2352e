/*
 * Checks that service timestamps are read to the millisecond and that written times read back as
 * the same instant. The lenient and strict readers get the same texts: where one gives no value,
 * the other must throw.
 */
#include "base/errors.h"
#include "features/transcription/service_time.h"

#include <gtest/gtest.h>

namespace {

using namespace qv::transcription;

struct TimeCase {
    const char* text;
    std::optional<qint64> utcMs;
};

// Expected instants share one date, so the cases differ only in time of day, fraction and offset.
qint64 utc(int h, int m, int s, int ms) {
    return QDateTime(QDate(2026, 12, 14), QTime(h, m, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

TEST(ServiceTimeTest, ReadsTheFormsTheServiceWritesAndNothingElse) {
    const std::vector<TimeCase> cases = {
        {"2026-12-14T09:05:07.123456Z", utc(9, 5, 7, 123)},
        {"2026-12-14T09:05:07Z", utc(9, 5, 7, 0)},
        {"2026-12-14T09:05:07.5Z", utc(9, 5, 7, 500)},
        {"2026-12-14T10:05:07.042+01:00", utc(9, 5, 7, 42)},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"2026-13-14T09:05:07Z", std::nullopt},
        {"1797239107", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseIsoTime(QString::fromLatin1(c.text));
        // Must hold before either optional is dereferenced below.
        ASSERT_EQ(parsed.has_value(), c.utcMs.has_value());
        if (c.utcMs) {
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), *c.utcMs);
            EXPECT_EQ(parseIsoTimeStrict(QString::fromLatin1(c.text), "t"), *parsed);
        } else {
            EXPECT_THROW(parseIsoTimeStrict(QString::fromLatin1(c.text), "t"), qv::FormatError);
        }
    }
}

TEST(ServiceTimeTest, LocalTextHasNoZoneAndReadsBackAsTheSameInstant) {
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(utc(9, 5, 7, 42));
    const QString local = isoLocalText(instant);
    EXPECT_FALSE(local.endsWith('Z'));
    // Ten characters of date, the T and twelve of time with milliseconds make 23; a zone suffix
    // would add more.
    EXPECT_EQ(local.size(), 23) << local.toStdString();
    EXPECT_EQ(parseIsoTime(local), instant);
    EXPECT_EQ(isoUtcText(instant), "2026-12-14T09:05:07.042Z");
}

} // namespace
