#include "features/admin/events/chart_views.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPointer>
#include <gtest/gtest.h>

namespace qv::admin::events {
namespace {

// The line a filled chart is drawn from is its area's, not the chart's: the
// area does not own it, and every redraw of the overhead chart left one behind.
TEST(LineChartView, TheLineUnderAFillGoesWithTheChart) {
    LineChartSpec spec;
    spec.axes = ChartAxes{0, 60'000, 100, 20, 30'000};
    spec.lines = {ChartLine{
        QStringLiteral("overhead"), QColor(0x3B82F6), {QPointF(0, 10), QPointF(60'000, 40)}}};
    spec.fillBelow = true;
    auto view = std::make_unique<LineChartView>(spec, 120);
    const auto series = view->chartView()->chart()->series();
    ASSERT_EQ(series.size(), 1);
    auto* area = qobject_cast<QAreaSeries*>(series.first());
    ASSERT_NE(area, nullptr);
    const QPointer<QLineSeries> line = area->upperSeries();
    ASSERT_FALSE(line.isNull());
    EXPECT_EQ(line->count(), 2);

    view.reset();
    EXPECT_TRUE(line.isNull());
}

} // namespace
} // namespace qv::admin::events
