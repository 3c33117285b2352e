/*
 * Asks the service for event lists, statistics, time series and detection latencies. For each
 * request a static function builds the path with its encoded query, a coroutine awaits the
 * client's GET on it, and a parser turns the JSON reply into the typed result. The object keeps no
 * state between calls besides the client, so calls need no order.
 */
#include "features/admin/admin_events_repository.h"

#include "core/services/api/api_client.h"
#include "core/services/api/uri_component.h"

#include <QStringList>

namespace qv::admin {

namespace {

// The blanks are replaced after encoding, because a plus put in earlier would itself be escaped:
// "a b" goes through "a%20b" to "a+b".
QString queryComponent(const QString& value) {
    return encodeUriComponent(value).replace(QLatin1String("%20"), QLatin1String("+"));
}

} // namespace

QString encodeQuery(const QList<QPair<QString, QString>>& pairs) {
    QStringList parts;
    for (const auto& [key, value] : pairs)
        parts << queryComponent(key) + QLatin1Char('=') + queryComponent(value);
    return parts.join(QLatin1Char('&'));
}

// The pattern holds no zone and the "Z" is added by hand, so the conversion to UTC has to come
// first: 14:30 at UTC+2 becomes 12:30:00.000Z.
QString isoUtc(const QDateTime& instant) {
    // Qt keeps milliseconds only, so the three-digit form is the one that occurs.
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString AdminEventsRepository::listPath() {
    return QStringLiteral("/api/v1/admin/events?") +
           encodeQuery({{QStringLiteral("limit"), QString::number(kListLimit)}});
}

QString AdminEventsRepository::statsPath(const std::optional<QDateTime>& from) {
    // Without a start the path carries no query at all, not an empty "from".
    if (!from)
        return QStringLiteral("/api/v1/admin/events/stats");
    return QStringLiteral("/api/v1/admin/events/stats?") +
           encodeQuery({{QStringLiteral("from"), isoUtc(*from)}});
}

QString AdminEventsRepository::timeseriesPath(const QString& range,
                                              const std::optional<QString>& userId) {
    QList<QPair<QString, QString>> pairs{{QStringLiteral("range"), range}};
    // Only an absent id is left out; an empty string that is present is sent as "user_id=".
    if (userId)
        pairs.append({QStringLiteral("user_id"), *userId});
    return QStringLiteral("/api/v1/admin/events/timeseries?") + encodeQuery(pairs);
}

QString AdminEventsRepository::detectLatencyPath(const QString& range) {
    return QStringLiteral("/api/v1/admin/events/detect-latency?range=") + queryComponent(range);
}

QCoro::Task<QList<AdminEvent>> AdminEventsRepository::list() {
    const Json reply = co_await api_->get(listPath());
    co_return parseEventList(reply);
}

QCoro::Task<QList<AdminEventStat>> AdminEventsRepository::stats(std::optional<QDateTime> from) {
    const Json reply = co_await api_->get(statsPath(from));
    co_return parseStatList(reply);
}

// Both arguments are taken by value: the coroutine then owns them, whatever becomes of the
// caller's strings while the request is under way.
QCoro::Task<AdminEventTimeseries> AdminEventsRepository::timeseries(QString range,
                                                                    std::optional<QString> userId) {
    const Json reply = co_await api_->get(timeseriesPath(range, userId));
    co_return AdminEventTimeseries::fromJson(reply);
}

QCoro::Task<DetectLatencyData> AdminEventsRepository::detectLatency(QString range) {
    const Json reply = co_await api_->get(detectLatencyPath(range));
    co_return DetectLatencyData::fromJson(reply);
}

} // namespace qv::admin
