#pragma once

// The Qt Charts side of the event charts: each view takes a finished model
// and only hands its numbers and colours to the chart.

#include "features/admin/events/chart_models.h"

#include <QAbstractButton>
#include <QFrame>
#include <QWidget>
#include <functional>

class QChartView;
class QLabel;

namespace qv::admin::events {

// The information icon beside a chart's legend and a statistic's title.
inline constexpr auto kInfoIcon = "assets/images/icons/mingcute--information-line.svg";

// A rounded box with a title, an optional subtitle and a content.
class ChartPanel : public QFrame {
    Q_OBJECT
public:
    ChartPanel(const QString& title, const QString& subtitle, QWidget* content,
               QWidget* parent = nullptr);
    QString title() const;
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
};

// Two panels side by side from 900 px, else stacked.
class ChartRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideFrom = 900;
    ChartRow(QWidget* first, QWidget* second, QWidget* parent = nullptr);
    bool sideBySide() const { return sideBySide_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);
    QWidget* first_;
    QWidget* second_;
    bool sideBySide_ = false;
};

// A series chip: a coloured mark and the name, struck through when hidden;
// a square chip whose name has a description ends in an information icon.
class LegendChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kInfoSize = 11;
    static constexpr int kInfoGap = 4;

    LegendChip(const QString& name, const QColor& color, bool hidden, bool round,
               QWidget* parent = nullptr);
    bool isSeriesHidden() const { return hidden_; }
    QColor color() const { return color_; }
    bool hasInfoIcon() const { return info_; }
    // Where the information icon is drawn; empty without one.
    QRect infoIconRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    bool hidden_;
    bool round_;
    bool info_;
};

// Lines over time with the y axis texts of the unit; a centred caption when
// there is nothing to draw.
struct LineChartSpec {
    ChartAxes axes;
    QList<ChartLine> lines;
    QString unit;
    double labelEvery = 0; // 0: a text at every grid line
    QList<DeployLine> deploys;
    // Overhead extras: a fill under the only line and labelled reference lines.
    bool fillBelow = false;
    QList<std::pair<double, QString>> references;
    QList<QColor> referenceColors;
    // The filled line's tooltip for its nearest point.
    std::function<QString(QPointF)> fillTooltip;
};

class LineChartView : public QWidget {
    Q_OBJECT
public:
    LineChartView(const LineChartSpec& spec, int height, QWidget* parent = nullptr);
    QChartView* chartView() const { return view_; }

private:
    QChartView* view_;
};

QWidget* captionBox(const QString& text, int height, QWidget* parent = nullptr);

} // namespace qv::admin::events
