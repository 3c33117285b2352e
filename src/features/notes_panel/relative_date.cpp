/*
 * Turns a note's timestamp into a short age label by testing ever wider limits, from a minute up
 * to seven days.
 */
#include "features/notes_panel/relative_date.h"

namespace qv::notes_panel {

QString noteRelativeDate(const QDateTime& when, qint64 nowMs) {
    constexpr qint64 kMinute = 60'000;
    constexpr qint64 kHour = 60 * kMinute;
    constexpr qint64 kDay = 24 * kHour;
    const qint64 age = nowMs - when.toMSecsSinceEpoch();
    // A time later than nowMs gives a negative age and also ends here.
    if (age < kMinute)
        return QStringLiteral("Just now");
    if (age < kHour)
        return QStringLiteral("%1m ago").arg(age / kMinute);
    if (age < kDay)
        return QStringLiteral("%1h ago").arg(age / kHour);
    if (age < 7 * kDay)
        return QStringLiteral("%1d ago").arg(age / kDay);
    const QDate day = when.date();
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

} // namespace qv::notes_panel
