#pragma once

// Every number the event charts draw, computed from the chart state alone:
// the drawing adapters only hand these to the charting widgets.

#include "features/admin/admin_event.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace qv::admin::events {

struct ChartLine {
    QString name;
    QColor color;
    QList<QPointF> points; // x: ms since the epoch
    bool operator==(const ChartLine&) const = default;
};

struct DeployLine {
    double x = 0;
    QString label;
    bool operator==(const DeployLine&) const = default;
};

struct ChartAxes {
    double xMin = 0;
    double xMax = 0;
    double yMax = 1;
    double gridInterval = 1;   // horizontal grid lines
    double xLabelInterval = 1; // bottom labels, ms
    bool operator==(const ChartAxes&) const = default;
};

// A line chart of several series, or the caption shown in its place.
struct MultiLineChartModel {
    std::optional<QString> caption;
    ChartAxes axes;
    QList<ChartLine> lines; // only the series with points, palette by list position
    QList<DeployLine> deploys;
    QString unit;
};

using BucketValue = std::function<std::optional<double>(const AdminEventBucket&)>;

MultiLineChartModel multiLineChart(const QList<AdminEventSeries>& series,
                                   const QSet<QString>& hidden,
                                   const QList<AdminEventDeployMarker>& markers,
                                   const BucketValue& value, const QString& unit);

std::optional<double> volumeValue(const AdminEventBucket& bucket);
std::optional<double> failureRateValue(const AdminEventBucket& bucket);

// The series with a "." in the name and at least one failed call.
QList<AdminEventSeries> failureRateSeries(const QList<AdminEventSeries>& series);

// "09:05\nname  33 %" lines for the points under a touch: (series, value).
QString tooltipText(qint64 epochMs, const QList<std::pair<QString, double>>& points,
                    const QString& unit);

// Detection latency: p50 and p95 lines over the successful calls.
struct DetectLatencyChartModel {
    std::optional<QString> caption;
    ChartAxes axes; // grid every 500 ms, labels every 1000 ms
    QList<ChartLine> lines;
};
DetectLatencyChartModel detectLatencyChart(const DetectLatencyData& data,
                                           const QSet<QString>& hidden);

struct KpiModel {
    QString label;
    QString value;
    bool alert = false;
    bool operator==(const KpiModel&) const = default;
};
QList<KpiModel> detectLatencyKpis(const DetectLatencyKpis& kpis);

// What the service's own handling adds to the model call (p95 against p95).
struct OverheadModel {
    enum class Kind { MissingSeries, NoOverlap, Chart };
    Kind kind = Kind::MissingSeries;
    QString title;
    QString subtitle;
    QList<QPointF> points;
    qint64 lastD = 0;
    qint64 maxD = 0;
    QColor color;
    ChartAxes axes;
    QList<double> deployXs;
};
OverheadModel overheadModel(const AdminEventTimeseries& data);
QColor overheadColor(qint64 lastD);
QString overheadVerdict(qint64 lastD);
// The time and "Laravel overhead  140 ms" on two lines.
QString overheadTooltip(const QPointF& point);

// One row of the latency distribution.
struct DistributionRowModel {
    QString name;
    double fraction = 0; // bar fill, 0..1
    QColor color;
    QString text; // "96% of 1200"
    bool operator==(const DistributionRowModel&) const = default;
};
// The first eight successful external or API calls, in the service's order.
QList<AdminEventStat> distributionStats(const QList<AdminEventStat>& stats);
DistributionRowModel distributionRow(const AdminEventStat& stat, qint64 thresholdMs);

} // namespace qv::admin::events
