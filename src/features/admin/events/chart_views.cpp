/*
 * Draws the event charts with Qt Widgets and Qt Charts: framed panels, a row of two panels, legend
 * chips, captions and line charts over time. LineChartView does its work in the constructor: axes
 * first, then the data, deploy and reference lines, then the text labels, whose measured size sets
 * the chart's margins. After that, a look change recolours axes, deploy lines and labels, and a
 * change of the plot area places the labels again. The hover and placement handlers outlive the
 * constructor, so they hold copies of the spec or its values; a changed model therefore needs a
 * new view.
 */
#include "features/admin/events/chart_views.h"

#include "core/ui/app_icon.h"
#include "core/ui/ink.h"
#include "core/ui/theme_host.h"
#include "features/admin/events/events_format.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>

namespace qv::admin::events {

namespace {

// Takes the colour by value, so the caller's colour keeps its own alpha.
QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

} // namespace

ChartPanel::ChartPanel(const QString& title, const QString& subtitle, QWidget* content,
                       QWidget* parent)
    : QFrame(parent) {
    // Painted, not styled: callers give their panels names of their own.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(0);
    auto* heading = new QLabel(title, this);
    // title() finds the label by this object name; change the two together, since the lookup
    // result is used without a null check.
    heading->setObjectName(QStringLiteral("panelTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QFont f = heading->font();
    f.setPointSize(16);
    f.setBold(true);
    heading->setFont(f);
    column->addWidget(heading);
    auto* sub = new QLabel(subtitle, this);
    sub->setObjectName(QStringLiteral("panelSubtitle"));
    sub->setTextFormat(Qt::PlainText);
    sub->setWordWrap(true);
    ui::setLookStyleSheet(sub, ChartTheme::mutedRule);
    // An empty subtitle hides the label but still creates it, so subtitle() finds it and returns
    // an empty text.
    sub->setVisible(!subtitle.isEmpty());
    column->addSpacing(subtitle.isEmpty() ? 0 : 2);
    column->addWidget(sub);
    column->addSpacing(12);
    // Adding the content to the installed layout makes it a child of the panel, which then deletes
    // it.
    column->addWidget(content);
}

void ChartPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The theme is read at each paint, so a repaint is enough to pick up new colours.
    const ChartTheme theme = ChartTheme::current();
    p.setPen(QPen(theme.border, 1));
    p.setBrush(theme.background);
    // A 1 px pen is centred on its path, so half a pixel of inset keeps the stroke inside the
    // widget: at width 100 the path runs from 0.5 to 99.5 and the border fills the outermost
    // pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

QString ChartPanel::title() const {
    return findChild<QLabel*>(QStringLiteral("panelTitle"))->text();
}
QString ChartPanel::subtitle() const {
    return findChild<QLabel*>(QStringLiteral("panelSubtitle"))->text();
}

ChartRow::ChartRow(QWidget* first, QWidget* second, QWidget* parent)
    : QWidget(parent), first_(first), second_(second) {
    // Both panels belong to the row itself, not to its layout, so arrange() can delete the layout
    // without losing them.
    first_->setParent(this);
    second_->setParent(this);
    arrange(width());
}

void ChartRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

// Rebuilds the layout only when the width crosses kSideBySideFrom: 1000 to 950 changes nothing,
// 900 to 899 stacks the panels. sideBySide_ starts false, so the layout() test is what lets a
// narrow first call build a layout at all.
void ChartRow::arrange(int width) {
    const bool side = width >= kSideBySideFrom;
    if (layout() && side == sideBySide_)
        return;
    sideBySide_ = side;
    // A widget holds one layout at a time, so the old one must go before the new one is
    // constructed on this.
    delete layout();
    QBoxLayout* box = side ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                           : static_cast<QBoxLayout*>(new QVBoxLayout(this));
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(16);
    // Side by side, AlignTop lets a shorter panel keep its own height instead of stretching to the
    // taller one.
    box->addWidget(first_, 1, side ? Qt::AlignTop : Qt::Alignment());
    box->addWidget(second_, 1, side ? Qt::AlignTop : Qt::Alignment());
}

// Only square chips look up a description; round ones never get the icon, whatever their name. The
// strike-out goes into the widget's font, so sizeHint() and the painting measure the same text.
LegendChip::LegendChip(const QString& name, const QColor& color, bool hidden, bool round,
                       QWidget* parent)
    : QAbstractButton(parent), color_(color), hidden_(hidden), round_(round),
      info_(!round && describeEvent(name).has_value()) {
    setText(name);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setStrikeOut(hidden);
    setFont(f);
}

QSize LegendChip::sizeHint() const {
    // Widths from the left: 4 margin, 10 mark, 6 gap, the text, then 4 + 11 for the icon if there
    // is one, and 4 margin. A 60 px text needs 84 px, or 99 with the icon. infoIconRect() and
    // paintEvent() repeat the 20 px text start, so change them together.
    const int info = info_ ? kInfoGap + kInfoSize : 0;
    return {4 + 10 + 6 + fontMetrics().horizontalAdvance(text()) + info + 4,
            std::max(14, fontMetrics().height()) + 4};
}

QRect LegendChip::infoIconRect() const {
    if (!info_)
        return {};
    // For a 60 px text the icon starts at 84 and ends at 95, which leaves the 4 px right margin
    // counted in sizeHint().
    const int x = 20 + fontMetrics().horizontalAdvance(text()) + kInfoGap;
    return {x, (height() - kInfoSize) / 2, kInfoSize, kInfoSize};
}

void LegendChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF mark(4, (height() - 10) / 2.0, 10, 10);
    p.setPen(Qt::NoPen);
    // A hidden series keeps its hue at a quarter of the opacity, so the chip can still be matched
    // to its colour.
    p.setBrush(hidden_ ? withAlpha(color_, 0.25) : color_);
    if (round_)
        p.drawEllipse(mark);
    else
        p.drawRoundedRect(mark, 2, 2);
    const QColor ink = palette().color(QPalette::WindowText);
    p.setPen(ink);
    p.drawText(QRect(20, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (info_)
        ui::paintIcon(p, infoIconRect(), QString::fromLatin1(kInfoIcon), withAlpha(ink, 0.5));
}

// Without a parent the caller owns the returned label. Plain text format shows markup characters
// in the caption as they are.
QWidget* captionBox(const QString& text, int height, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("chartCaption"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(height);
    ui::setLookStyleSheet(label, ChartTheme::mutedRule);
    return label;
}

namespace {
// Builds the y axis from 0 to yMax with one category per grid line. The caller must give a
// gridInterval above zero, as the loop advances by it.
QCategoryAxis* yAxis(const LineChartSpec& spec, const ChartTheme& theme) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(0, spec.axes.yMax);
    // Tick texts Qt cannot format are placed by value.
    int blank = 0;
    // The small slack keeps the top line when repeated adding overshoots: 0.1 three times gives
    // slightly more than 0.3.
    for (double v = 0; v <= spec.axes.yMax + 1e-9; v += spec.axes.gridInterval) {
        // With a grid of 500 and labelEvery 1000, the values 0, 1000 and 2000 get texts. 500 gets
        // one space and 1500 two, because QCategoryAxis ignores a label it already has and the
        // grid line would go with it.
        const bool labelled = spec.labelEvery <= 0 || std::fmod(v, spec.labelEvery) == 0;
        // Unlabelled grid lines still need a text of their own.
        axis->append(labelled ? formatYTick(spec.unit, v) : QString(++blank, QLatin1Char(' ')), v);
    }
    axis->setGridLineColor(withAlpha(theme.border, 0.5));
    axis->setLabelsColor(theme.muted);
    axis->setLineVisible(false);
    QFont f = axis->labelsFont();
    f.setPointSize(10);
    axis->setLabelsFont(f);
    return axis;
}

QDateTimeAxis* xAxis(const LineChartSpec& spec, const ChartTheme& theme) {
    auto* axis = new QDateTimeAxis;
    axis->setFormat(QStringLiteral("HH:mm"));
    // A range of a single moment, xMin equal to xMax, is widened to 1 ms so that the axis has a
    // length. The times are shown in local time.
    axis->setRange(
        QDateTime::fromMSecsSinceEpoch(qint64(spec.axes.xMin)),
        QDateTime::fromMSecsSinceEpoch(qint64(std::max(spec.axes.xMax, spec.axes.xMin + 1))));
    // Five ticks make four equal steps: 09:00 to 10:00 is labelled every 15 minutes.
    axis->setTickCount(5);
    axis->setGridLineVisible(false);
    axis->setLabelsColor(theme.muted);
    axis->setLineVisible(false);
    QFont f = axis->labelsFont();
    f.setPointSize(10);
    axis->setLabelsFont(f);
    return axis;
}

// Makes a two-point helper line. Its custom dash style also marks it as no data: the hover loop at
// the end of the LineChartView constructor connects solid lines only.
QLineSeries* dashed(QPointF a, QPointF b, const QColor& color) {
    auto* s = new QLineSeries;
    s->append(a);
    s->append(b);
    QPen pen(color, 1, Qt::CustomDashLine);
    pen.setDashPattern({4, 4});
    s->setPen(pen);
    return s;
}
} // namespace

LineChartView::LineChartView(const LineChartSpec& spec, int height, QWidget* parent)
    : QWidget(parent) {
    const ChartTheme theme = ChartTheme::current();
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(150);
    auto* x = xAxis(spec, theme);
    auto* y = yAxis(spec, theme);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // The order matters: a series can be attached to an axis only once it is in the chart, and
    // both axes were added above. The chart owns the series from here on.
    const auto attach = [&](QAbstractSeries* s) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    };
    for (const ChartLine& line : spec.lines) {
        auto* s = new QLineSeries;
        s->setName(line.name);
        s->append(line.points);
        s->setPen(QPen(line.color, spec.fillBelow ? 2.5 : 2));
        if (spec.fillBelow) {
            // With no lower series the area fills down to the bottom of the plot. Only the area
            // joins the chart in this branch, so the line itself is not among chart->series()
            // later.
            auto* area = new QAreaSeries(s);
            // The area draws from the line but does not own it.
            s->setParent(area);
            area->setName(line.name);
            area->setPen(QPen(line.color, 2.5));
            area->setBrush(withAlpha(line.color, 0.08));
            attach(area);
            if (spec.fillTooltip) {
                // Copied for the handler, because spec is a reference that may end with the
                // constructor call.
                const QList<QPointF> points = line.points;
                const auto tip = spec.fillTooltip;
                connect(area, &QAreaSeries::hovered, this,
                        [this, points, tip](const QPointF& at, bool on) {
                            if (!on || points.isEmpty()) {
                                QToolTip::hideText();
                                return;
                            }
                            // Picks the point closest in time. The strict comparison keeps the
                            // earlier one on a tie: between points at 1000 and 2000, a cursor at
                            // 1500 gives 1000 and one at 1600 gives 2000.
                            QPointF nearest = points.first();
                            for (const QPointF& p : points)
                                if (std::abs(p.x() - at.x()) < std::abs(nearest.x() - at.x()))
                                    nearest = p;
                            QToolTip::showText(QCursor::pos(), tip(nearest), this);
                        });
            }
        } else {
            attach(s);
        }
    }
    // A function rather than a stored colour, so that the look rule below gets the colour of the
    // look in force when it runs.
    const auto deployColor = [] { return withAlpha(ui::lookColor(0xFF94A3B8, 0xFF64748B), 0.5); };
    QList<QLineSeries*> deploys;
    for (const DeployLine& d : spec.deploys) {
        auto* s = dashed({d.x, 0}, {d.x, spec.axes.yMax}, deployColor());
        s->setName(d.label);
        attach(s);
        deploys << s;
    }
    // The chart keeps the colours it was given: the look's are given again at
    // each change.
    ui::applyLookRule(this, "chartColours", [x, y, deploys, deployColor] {
        const ChartTheme now = ChartTheme::current();
        x->setLabelsColor(now.muted);
        y->setLabelsColor(now.muted);
        y->setGridLineColor(withAlpha(now.border, 0.5));
        for (QLineSeries* s : deploys) {
            // Starting from the existing pen keeps its width and dash pattern; only the colour
            // changes.
            QPen pen = s->pen();
            pen.setColor(deployColor());
            s->setPen(pen);
        }
    });
    for (int i = 0; i < spec.references.size(); ++i) {
        const auto& [value, label] = spec.references[i];
        // Colours are matched to references by index. value(i) yields a default QColor if that
        // list is shorter, where operator[] would read out of range.
        auto* s = dashed({spec.axes.xMin, value}, {spec.axes.xMax, value},
                         withAlpha(spec.referenceColors.value(i), 0.35));
        s->setName(label);
        attach(s);
    }
    // The view takes ownership of the chart, and with it of the axes, series and label items.
    view_ = new QChartView(chart, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setStyleSheet(QStringLiteral("background:transparent;"));
    view_->setFixedHeight(height);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(view_);
    // Labels of deploys and reference lines, placed by us beside the plot:
    // inside it, a curve could run through them. Deploys' names stand above
    // the plot at their line, the references' right of it at their value.
    struct Placed {
        QGraphicsSimpleTextItem* item;
        ui::Ink ink;
    };
    // Shared, because the "chartLabels" rule still needs the list after the constructor has
    // returned.
    auto placed = std::make_shared<QList<Placed>>();
    const auto label = [chart, placed](const QString& text, const ui::Ink& ink) {
        // As a child item of the chart the label is deleted with it, and the placement handler
        // finds it through childItems().
        auto* t = new QGraphicsSimpleTextItem(text, chart);
        t->setBrush(ink.now());
        QFont f = t->font();
        f.setPointSize(9);
        t->setFont(f);
        placed->append({t, ink});
        return t;
    };
    double deployRoom = 0;
    for (const DeployLine& d : spec.deploys)
        if (!d.label.isEmpty()) {
            auto* t = label(d.label, ui::Ink::rgba(0xFF94A3B8, 0xFF64748B));
            // The data key tells the placement handler what the label is: key 0 holds a deploy's
            // time, key 1 a reference's value.
            t->setData(0, d.x);
            deployRoom = std::max(deployRoom, t->boundingRect().height() + 2);
        }
    double referenceRoom = 0;
    for (int i = 0; i < spec.references.size(); ++i) {
        // The reference colours as text: darkened on the light look, where
        // the green alone stood at 2.5:1 on the panel.
        auto* t =
            label(spec.references[i].second, ui::accentText(spec.referenceColors.value(i).rgba()));
        t->setData(1, spec.references[i].first);
        // The 8 px cover the 6 px gap the placement handler leaves beside the plot, plus 2 px to
        // spare.
        referenceRoom = std::max(referenceRoom, t->boundingRect().width() + 8);
    }
    // Set only now, since both rooms come from measured labels. Rounding up keeps a part pixel
    // from being cut off; with no labels the margins stay 0.
    chart->setMargins(QMargins(0, int(std::ceil(deployRoom)), int(std::ceil(referenceRoom)), 0));
    ui::applyLookRule(this, "chartLabels", [placed] {
        for (const Placed& p : *placed)
            p.item->setBrush(p.ink.now());
    });
    // Pixel positions depend on the laid-out plot, so labels are placed here, again at each new
    // plot area, and not when they are created.
    connect(chart, &QChart::plotAreaChanged, chart, [chart, spec](const QRectF& plot) {
        QList<QGraphicsSimpleTextItem*> references;
        for (QGraphicsItem* item : chart->childItems()) {
            auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item);
            if (!t)
                continue;
            const QRectF box = t->boundingRect();
            if (t->data(0).isValid()) {
                const QPointF at =
                    chart->mapToPosition(QPointF(t->data(0).toDouble(), spec.axes.yMax));
                // The name ends 2 px left of its line but never starts left of the plot. With the
                // plot at 40 and a 50 px name, a line at 120 puts it at 68, while a line at 60
                // would give 8 and is held at 40.
                t->setPos(std::max(plot.left(), at.x() - box.width() - 2),
                          plot.top() - box.height() - 1);
            } else if (t->data(1).isValid()) {
                const double value = t->data(1).toDouble();
                // A reference above the axis has no place beside the plot, so its name is hidden.
                t->setVisible(value <= spec.axes.yMax);
                const QPointF at = chart->mapToPosition(QPointF(spec.axes.xMax, value));
                t->setPos(plot.right() + 6, at.y() - box.height() / 2);
                references << t;
            }
        }
        // Close values (a tall axis) would stack their names: the higher
        // value's name keeps its place, the lower one moves down below it.
        std::sort(references.begin(), references.end(),
                  [](auto* a, auto* b) { return a->pos().y() < b->pos().y(); });
        // Runs from the top down, as y grows downwards, and compares with the neighbour's already
        // moved position. With 12 px names at 50, 55 and 70, the second moves to 62 and the third
        // then to 74.
        for (qsizetype i = 1; i < references.size(); ++i) {
            const QRectF above = references[i - 1]->sceneBoundingRect();
            if (references[i]->pos().y() < references[i - 1]->pos().y() + above.height())
                references[i]->setPos(references[i]->pos().x(),
                                      references[i - 1]->pos().y() + above.height());
        }
    });
    // Hovering a point lists every line's value at that time.
    for (QAbstractSeries* s : chart->series()) {
        // Areas fail the cast and have their own tooltip; dashed deploy and reference lines are
        // skipped by their pen style.
        auto* line = qobject_cast<QLineSeries*>(s);
        if (!line || line->pen().style() != Qt::SolidLine)
            continue;
        connect(line, &QLineSeries::hovered, this, [spec, this](const QPointF& point, bool on) {
            if (!on) {
                QToolTip::hideText();
                return;
            }
            QList<std::pair<QString, double>> values;
            // Becomes the time of a matched point, so the tooltip shows a data time; with no match
            // it stays the cursor's.
            double nearest = point.x();
            for (const ChartLine& l : spec.lines)
                for (const QPointF& p : l.points)
                    if (std::abs(p.x() - point.x()) < spec.axes.xLabelInterval / 8) {
                        values.append({l.name, p.y()});
                        nearest = p.x();
                        break;
                    }
            QToolTip::showText(QCursor::pos(), tooltipText(qint64(nearest), values, spec.unit),
                               this);
        });
    }
}

} // namespace qv::admin::events

#include "moc_chart_views.cpp"
