/*
 * Turns a date text into a date-time in three steps: one pattern splits it into fields, Qt checks
 * that the date and time exist, and the zone decides between local time and UTC. A failure at any
 * step gives nothing.
 */
#include "features/studio/data/studio_date.h"

#include <QRegularExpression>

namespace qv::studio {

namespace {

// Groups 1 to 3 are the date, 4 to 7 the time with its fraction, 8 the zone; the parser reads them
// by these numbers. The zone sits inside the time's group, so a date alone cannot carry one.
const QRegularExpression& isoPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2}))"
                       R"((?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)"
                       R"(\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    return re;
}

// Seconds east of UTC of "+hh", "+hhmm" or "+hh:mm".
std::optional<int> offsetSeconds(const QString& zone) {
    // Without sign and colon, "+05:30" becomes "0530": 5 hours and 30 minutes, 19800 seconds.
    const QString digits = zone.mid(1).remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    const int seconds = hours * 3600 + minutes * 60;
    return zone.startsWith(QLatin1Char('-')) ? -seconds : seconds;
}

} // namespace

std::optional<QDateTime> parseStudioDate(const QString& text) {
    const auto m = isoPattern().match(text.trimmed());
    if (text.isEmpty() || !m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Milliseconds from the first three digits of the fraction.
    const int ms = m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    const QTime time = m.captured(4).isEmpty() ? QTime(0, 0)
                                               : QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                                       m.captured(6).toInt(), ms);
    // The pattern checks only digits, so "2023-02-30" or "25:00" is turned away here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0)
        return QDateTime(date, time, Qt::UTC);
    const auto offset = offsetSeconds(zone);
    if (!offset)
        return std::nullopt;
    // The day may change: "2024-03-01T01:30+02:00" becomes 23:30 on 29 February.
    return QDateTime(date, time, Qt::OffsetFromUTC, *offset).toUTC();
}

} // namespace qv::studio
