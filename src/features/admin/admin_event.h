#pragma once

// The telemetry records that the service's event endpoints return. Every
// parser raises FormatError when a rule is broken; one bad element fails the
// whole reply.

#include "base/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <map>
#include <optional>

namespace qv::admin {

struct AdminEvent {
    qint64 id = 0;       // the service's sequence number: larger is newer
    QDateTime createdAt; // local time
    std::optional<QString> userId;
    std::optional<QString> sessionId;
    QString category;
    QString name;
    std::optional<QString> provider;
    std::optional<QString> model;
    std::optional<qint64> durationMs;
    std::optional<QString> status;
    std::optional<QString> userAgent;
    Json metadata = Json::object();

    static AdminEvent fromJson(const Json& json);
    bool operator==(const AdminEvent&) const = default;
};

// One window's aggregate for one kind of event.
struct AdminEventStat {
    QString category;
    QString name;
    std::optional<QString> provider;
    std::optional<QString> model;
    std::optional<QString> status;
    qint64 count = 0;
    std::optional<qint64> avgMs;
    std::optional<qint64> p50Ms;
    std::optional<qint64> p95Ms;
    // Cumulative: threshold in ms to the number of events faster than it.
    std::map<qint64, qint64> underMs;

    static AdminEventStat fromJson(const Json& json);
    // The share of count faster than thresholdMs, interpolated between the
    // histogram's entries; not clamped.
    double percentUnder(qint64 thresholdMs) const;
    bool operator==(const AdminEventStat&) const = default;
};

struct AdminEventBucket {
    QDateTime t;
    qint64 count = 0;
    qint64 failCount = 0;
    std::optional<qint64> p50Ms;
    std::optional<qint64> p95Ms;

    static AdminEventBucket fromJson(const Json& json);
    bool operator==(const AdminEventBucket&) const = default;
};

struct AdminEventSeries {
    QString name;
    std::optional<QString> provider;
    QList<AdminEventBucket> buckets; // oldest first

    static AdminEventSeries fromJson(const Json& json);
    // What a lookup that finds nothing gives.
    static const AdminEventSeries& empty();
    bool operator==(const AdminEventSeries&) const = default;
};

struct AdminEventDeployMarker {
    QDateTime t;
    QString kind;
    Json metadata = Json::object();

    static AdminEventDeployMarker fromJson(const Json& json);
    bool operator==(const AdminEventDeployMarker&) const = default;
};

struct AdminEventTimeseries {
    QString range;
    qint64 bucketSeconds = 0;
    std::optional<QDateTime> from;
    QDateTime to;
    QList<AdminEventSeries> series;
    QList<AdminEventDeployMarker> deployMarkers;

    static AdminEventTimeseries fromJson(const Json& json);
    bool operator==(const AdminEventTimeseries&) const = default;
};

struct DetectLatencyBucket {
    QDateTime t;
    qint64 count = 0;
    std::optional<qint64> p50Ms;
    std::optional<qint64> p95Ms;

    static DetectLatencyBucket fromJson(const Json& json);
    bool operator==(const DetectLatencyBucket&) const = default;
};

struct DetectLatencyKpis {
    qint64 total = 0;
    qint64 success = 0;
    qint64 timeout = 0;
    qint64 error = 0;
    qint64 empty = 0;

    static DetectLatencyKpis fromJson(const Json& json);
    bool operator==(const DetectLatencyKpis&) const = default;
};

struct DetectLatencyData {
    QString range;
    qint64 bucketSeconds = 0;
    std::optional<QDateTime> from;
    QDateTime to;
    QList<DetectLatencyBucket> buckets;
    DetectLatencyKpis kpis;

    static DetectLatencyData fromJson(const Json& json);
    bool operator==(const DetectLatencyData&) const = default;
};

// The "events" and "stats" lists of the replies (absent or null: empty).
QList<AdminEvent> parseEventList(const Json& reply);
QList<AdminEventStat> parseStatList(const Json& reply);

} // namespace qv::admin
