#pragma once

// The service's four read-only event endpoints for staff.

#include "features/admin/admin_event.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {
class ApiClient;
}

namespace qv::admin {

// Holds only the shared ApiClient: make one wherever it is needed. Errors of
// the client and of parsing pass through unchanged.
class AdminEventsRepository {
public:
    static constexpr int kListLimit = 200;

    explicit AdminEventsRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    // The newest 200 events.
    QCoro::Task<QList<AdminEvent>> list();
    // Per kind of event since from (local time; sent in UTC), or over all time.
    QCoro::Task<QList<AdminEventStat>> stats(std::optional<QDateTime> from);
    QCoro::Task<AdminEventTimeseries> timeseries(QString range, std::optional<QString> userId);
    QCoro::Task<DetectLatencyData> detectLatency(QString range);

    // The paths as sent, queries included.
    static QString listPath();
    static QString statsPath(const std::optional<QDateTime>& from);
    static QString timeseriesPath(const QString& range, const std::optional<QString>& userId);
    static QString detectLatencyPath(const QString& range);

private:
    std::shared_ptr<ApiClient> api_;
};

// A form-style query: each key and value as a URL query component (a blank as
// "+"), pairs joined by "&" in the given order.
QString encodeQuery(const QList<QPair<QString, QString>>& pairs);
// ISO-8601 in UTC with milliseconds (microseconds when present) and "Z".
QString isoUtc(const QDateTime& instant);

} // namespace qv::admin
