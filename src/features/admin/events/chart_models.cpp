/*
 * Turns bucketed event data into plain models for the charts, figures and rows of the events page.
 * Times become epoch milliseconds on the x axis. Where there is nothing to draw, the chart
 * builders return early with a text that says why. multiLineChart() serves several charts, with
 * volumeValue() or failureRateValue() choosing what a bucket counts for, while the overhead
 * functions subtract one series from another.
 */
#include "features/admin/events/chart_models.h"

#include "features/admin/events/events_format.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::admin::events {

namespace {
double ms(const QDateTime& t) {
    return double(t.toMSecsSinceEpoch());
}
// A quarter of the span. The floor of 1 keeps the step above zero when there is a single bucket
// and from equals to.
double labelInterval(double from, double to) {
    return std::max(1.0, (to - from) / 4);
}
} // namespace

// Collects the visible series, finds the ranges, then builds the lines. The time range counts
// buckets without a value too, so a gap at either end stays visible on the axis.
MultiLineChartModel multiLineChart(const QList<AdminEventSeries>& series,
                                   const QSet<QString>& hidden,
                                   const QList<AdminEventDeployMarker>& markers,
                                   const BucketValue& value, const QString& unit) {
    MultiLineChartModel model;
    model.unit = unit;
    QList<std::pair<int, const AdminEventSeries*>> visible;
    // The position in the full list is kept with the series because the colour comes from it;
    // hiding one series leaves the colours of the others unchanged.
    for (int p = 0; p < series.size(); ++p)
        if (!hidden.contains(series[p].name))
            visible.append({p, &series[p]});
    if (visible.isEmpty()) {
        model.caption = QStringLiteral("No data in this range (or all series hidden)");
        return model;
    }
    // Starts as an inverted range; if no bucket narrows it, minX stays above maxX and the check
    // below catches it.
    double minX = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = 0;
    for (const auto& [p, s] : visible)
        for (const AdminEventBucket& b : s->buckets) {
            minX = std::min(minX, ms(b.t));
            maxX = std::max(maxX, ms(b.t));
            if (const auto v = value(b))
                maxY = std::max(maxY, *v);
        }
    if (minX > maxX) {
        model.caption = QStringLiteral("No samples in range");
        return model;
    }
    // Values that are all zero would otherwise give an axis without height.
    if (maxY == 0)
        maxY = 1;
    for (const auto& [p, s] : visible) {
        ChartLine line{s->name, seriesColor(p), {}};
        // A bucket without a value adds no point, and a series without points adds no line.
        for (const AdminEventBucket& b : s->buckets)
            if (const auto v = value(b))
                line.points.append(QPointF(ms(b.t), *v));
        if (!line.points.isEmpty())
            model.lines.append(line);
    }
    for (const AdminEventDeployMarker& m : markers)
        model.deploys.append({ms(m.t), deployShortLabel(m.kind)});
    // A highest value of 200 gives a top of 220 and a step of 50. The step never falls below 1, so
    // a highest value of 2 still gets a step of 1.
    model.axes = {minX, maxX, 1.1 * maxY, std::max(1.0, maxY / 4), labelInterval(minX, maxX)};
    return model;
}

std::optional<double> volumeValue(const AdminEventBucket& bucket) {
    return double(bucket.count);
}

// A percentage: 3 failures out of 12 give 25. An empty bucket has no rate, which avoids dividing
// by zero and keeps it from showing as 0%.
std::optional<double> failureRateValue(const AdminEventBucket& bucket) {
    if (bucket.count == 0)
        return std::nullopt;
    return double(bucket.failCount) / double(bucket.count) * 100;
}

// Keeps series with a dot in their name and at least one failure, in their given order.
QList<AdminEventSeries> failureRateSeries(const QList<AdminEventSeries>& series) {
    QList<AdminEventSeries> out;
    for (const AdminEventSeries& s : series) {
        if (!s.name.contains(QLatin1Char('.')))
            continue;
        if (std::any_of(s.buckets.begin(), s.buckets.end(),
                        [](const AdminEventBucket& b) { return b.failCount > 0; }))
            out.append(s);
    }
    return out;
}

// The time comes first, then a line per point. Values are cut, not rounded, so 12.9 reads as 12.
QString tooltipText(qint64 epochMs, const QList<std::pair<QString, double>>& points,
                    const QString& unit) {
    QStringList lines;
    for (const auto& [name, v] : points)
        lines.append((name.isEmpty() ? QStringLiteral("?") : name) + QStringLiteral("  ") +
                     QString::number(qint64(std::trunc(v))) + QLatin1Char(' ') + unit);
    return timeLabel(epochMs) + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

// Builds the p50 and p95 lines. A bucket may lack either figure and still widens the time range.
DetectLatencyChartModel detectLatencyChart(const DetectLatencyData& data,
                                           const QSet<QString>& hidden) {
    DetectLatencyChartModel model;
    if (data.buckets.isEmpty()) {
        model.caption = QStringLiteral("No successful detect calls in this range");
        return model;
    }
    double minX = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    qint64 top = 0;
    ChartLine p50{QStringLiteral("p50"), QColor(0x0E, 0xA5, 0xE9), {}};
    ChartLine p95{QStringLiteral("p95"), QColor(0xEF, 0x44, 0x44), {}};
    for (const DetectLatencyBucket& b : data.buckets) {
        minX = std::min(minX, ms(b.t));
        maxX = std::max(maxX, ms(b.t));
        if (b.p50Ms)
            p50.points.append(QPointF(ms(b.t), double(*b.p50Ms)));
        if (b.p95Ms) {
            p95.points.append(QPointF(ms(b.t), double(*b.p95Ms)));
            // Only p95 sets the height. Hidden lines are dropped later, so hiding p95 does not
            // rescale the axis.
            top = std::max(top, *b.p95Ms);
        }
    }
    const double t = top == 0 ? 1 : double(top);
    // Adds a tenth and rounds up to a full 1000, with 1000 as the least: 2300 becomes 2530 and
    // then 3000, while 500 gives 1000.
    const double yTop = std::max(1000.0, std::ceil(t * 1.1 / 1000) * 1000);
    model.axes = {minX, maxX, yTop, 500, labelInterval(minX, maxX)};
    for (const ChartLine& line : {p50, p95})
        if (!hidden.contains(line.name) && !line.points.isEmpty())
            model.lines.append(line);
    return model;
}

QList<KpiModel> detectLatencyKpis(const DetectLatencyKpis& k) {
    // With no calls at all the shares are 0 instead of a division by zero.
    const auto share = [&](qint64 x) {
        return k.total == 0 ? 0.0 : double(x) * 100 / double(k.total);
    };
    const auto text = [](double v) { return QString::number(v, 'f', 1) + QLatin1Char('%'); };
    // Empty results are taken out of the successes. Of 200 calls with 150 successes and 30 empty,
    // 60.0% have a result and 15.0% are empty.
    const double withResult = share(k.success - k.empty);
    const double empty = share(k.empty);
    const double timeout = share(k.timeout);
    const double error = share(k.error);
    // The last value is set strictly above its limit and compares the unrounded share: 10 timeouts
    // in 200 are exactly 5% and leave it false, 11 set it.
    return {{QStringLiteral("Total"), QString::number(k.total), false},
            {QStringLiteral("With Result"), text(withResult), false},
            {QStringLiteral("Empty"), text(empty), empty > 70},
            {QStringLiteral("Timeout"), text(timeout), timeout > 5},
            {QStringLiteral("Error"), text(error), error > 5}};
}

namespace {
// The order of names is the priority: the first name is sought in the whole list before the second
// is tried. The reference leads into series, which must outlive its use.
const AdminEventSeries& pick(const QList<AdminEventSeries>& series, const QStringList& names) {
    for (const QString& name : names)
        for (const AdminEventSeries& s : series)
            if (s.name == name)
                return s;
    return AdminEventSeries::empty();
}
} // namespace

// The lower bounds are inclusive: 99 is green, 100 to 299 amber, 300 and above red.
QColor overheadColor(qint64 lastD) {
    if (lastD < 100)
        return QColor(0x10, 0xB9, 0x81);
    if (lastD < 300)
        return QColor(0xF5, 0x9E, 0x0B);
    return QColor(0xEF, 0x44, 0x44);
}

// Uses the same limits as overheadColor(); change both together or word and colour disagree.
QString overheadVerdict(qint64 lastD) {
    const char* word = lastD < 100 ? "healthy" : lastD < 300 ? "watch" : "problem";
    return QString::fromLatin1(word) + QStringLiteral(" — Laravel adds ") + QString::number(lastD) +
           QStringLiteral("ms");
}

QString overheadTooltip(const QPointF& point) {
    return timeLabel(qint64(point.x())) + QStringLiteral("\nLaravel overhead  ") +
           QString::number(qint64(point.y())) + QStringLiteral(" ms");
}

// Subtracts the model call's p95 from the round trip's p95, bucket by bucket. Missing series and
// series without a shared bucket end early with different subtitles.
OverheadModel overheadModel(const AdminEventTimeseries& data) {
    OverheadModel model;
    model.title = QStringLiteral("Laravel stack overhead");
    const AdminEventSeries& rt = pick(
        data.series, {QStringLiteral("roundtrip.detect-gemini"), QStringLiteral("detect-gemini")});
    const AdminEventSeries& gm = pick(data.series, {QStringLiteral("gemini.detect_scripture"),
                                                    QStringLiteral("gemini_detect_scripture")});
    if (rt.buckets.isEmpty() || gm.buckets.isEmpty()) {
        model.subtitle = QStringLiteral("Need both detect-gemini and gemini_detect_scripture in "
                                        "the active range. Try a longer window.");
        return model;
    }
    // Indexed by the exact bucket time, so two buckets pair up only when their milliseconds are
    // equal. For a repeated time the later one wins.
    QHash<qint64, qint64> model95;
    for (const AdminEventBucket& b : gm.buckets)
        if (b.p95Ms)
            model95.insert(b.t.toMSecsSinceEpoch(), *b.p95Ms);
    qint64 lastT = 0;
    for (const AdminEventBucket& b : rt.buckets) {
        const qint64 t = b.t.toMSecsSinceEpoch();
        if (!b.p95Ms || !model95.contains(t))
            continue;
        // 1200 against 900 gives 300; 850 against 900 would be negative and becomes 0.
        const qint64 d = std::clamp<qint64>(*b.p95Ms - model95.value(t), 0, 2'147'483'648LL);
        model.points.append(QPointF(double(t), double(d)));
        model.maxD = std::max(model.maxD, d);
        // The latest value is the last match in list order, not the highest time. The axis ends
        // below rest on the same order, so the buckets must come sorted by time.
        model.lastD = d;
        lastT = t;
    }
    if (model.points.isEmpty()) {
        model.kind = OverheadModel::Kind::NoOverlap;
        model.subtitle =
            QStringLiteral("Series aligned, but no overlapping buckets in the active range yet.");
        return model;
    }
    model.kind = OverheadModel::Kind::Chart;
    model.color = overheadColor(model.lastD);
    model.title =
        QStringLiteral("Laravel stack overhead (detect-gemini − gemini_detect_scripture)");
    model.subtitle =
        overheadVerdict(model.lastD) + QStringLiteral(" · latest bucket ") + timeLabel(lastT);
    const double first = model.points.first().x();
    const double last = model.points.last().x();
    // Counting at least 300 keeps the upper colour limit in view: a peak of 120 gives a top of
    // 360, a peak of 500 gives 600.
    const double yTop = double(std::max<qint64>(model.maxD, 300)) * 1.2;
    model.axes = {first, last, yTop, std::max(1.0, yTop / 4), labelInterval(first, last)};
    for (const AdminEventDeployMarker& m : data.deployMarkers)
        model.deployXs.append(ms(m.t));
    return model;
}

// Takes the first eight matches in the given order, without sorting; only successful calls count.
QList<AdminEventStat> distributionStats(const QList<AdminEventStat>& stats) {
    QList<AdminEventStat> out;
    for (const AdminEventStat& s : stats) {
        if (out.size() == 8)
            break;
        if (s.status == QStringLiteral("success") &&
            (s.category == QLatin1String("external_call") ||
             s.category == QLatin1String("api_call")))
            out.append(s);
    }
    return out;
}

// percentUnder() is used as a fraction, so 0.8 means 80%. The colour goes by the unrounded
// percentage: 94.6 reads as 95% but is still amber.
DistributionRowModel distributionRow(const AdminEventStat& stat, qint64 thresholdMs) {
    const double fraction = stat.percentUnder(thresholdMs);
    const double p = std::clamp(fraction * 100, 0.0, 100.0);
    const QColor color = p >= 95   ? QColor(0x10, 0xB9, 0x81)
                         : p >= 75 ? QColor(0xF5, 0x9E, 0x0B)
                                   : QColor(0xEF, 0x44, 0x44);
    return {stat.name, std::clamp(fraction, 0.0, 1.0), color,
            QString::number(qint64(std::round(p))) + QStringLiteral("% of ") +
                QString::number(stat.count)};
}

} // namespace qv::admin::events
