/*
 * Builds the panels of the admin events page, and the dialog that shows one event. StatsStrip and
 * DistributionPanel follow the range in the chart state, subscribe to the stats of that range and
 * rebuild their widgets when new stats arrive. The panel functions build a widget tree once from
 * the state handed to them and keep nothing, so a new state needs a new panel; clicks on their
 * legend chips go back to the chart provider's notifier. The volume, failure rate and overhead
 * panels dereference the state's data, so it must be present before they are called.
 */
#include "features/admin/events/events_panels.h"

#include "core/ui/ink.h"
#include "core/ui/paint_util.h"
#include "core/ui/theme_host.h"

#include "base/log/debug_print.h"
#include "core/services/clipboard/clipboard.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_typography.h"
#include "core/ui/look.h"
#include "core/ui/wheel_guard.h"
#include "core/ui/wrapped_text.h"
#include "features/admin/admin_people.h"
#include "features/admin/admin_widgets.h"
#include "features/admin/events/chart_views.h"
#include "features/admin/events/event_text.h"
#include "features/admin/events/events_format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace qv::admin::events {

namespace {

// The dark look's colour comes first, the light look's second, in the same order as mutedColor.
ui::Ink textColor() {
    return ui::Ink::rgba(0xFFE2E8F0, 0xFF1E293B);
}

// Pairs the muted colours of both themes instead of taking the current one, so that the ink can be
// resolved later for whichever look is on.
ui::Ink mutedColor() {
    return ui::Ink(ChartTheme::of(true).muted, ChartTheme::of(false).muted);
}

// Text in `color` (plus the rules of `extra`), in the look on screen.
void followColor(QLabel* label, const ui::Ink& color, const QString& extra = {}) {
    // The colour is resolved inside the function, when the sheet is made, so making it again after
    // a change of look gives the new colour.
    ui::setLookStyleSheet(label, [color, extra] {
        return QStringLiteral("color:%1;").arg(color.now().name(QColor::HexArgb)) + extra;
    });
}

QLabel* plain(const QString& text, QWidget* parent, const ui::Ink& color, int points = 0,
              bool bold = false) {
    auto* l = new QLabel(text, parent);
    // Names, messages and event data are shown as written; with QLabel's default format, text that
    // looks like markup would be rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    followColor(l, color);
    QFont f = l->font();
    // Zero points keeps the label's own size. A caller that sets a typography font afterwards
    // replaces this font whole, so size and weight given here count only where no such call
    // follows.
    if (points > 0)
        f.setPointSize(points);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

QString statsErrorText(const state::AsyncValue<QList<AdminEventStat>>& v) {
    return failureInWords(v.error());
}
} // namespace

// Lays the card out once from its model; nothing here updates it afterwards. When figures change,
// StatsStrip deletes the card and makes another.
StatCard::StatCard(const StatCardModel& model, QWidget* parent) : QFrame(parent), model_(model) {
    setObjectName(QStringLiteral("statCard"));
    // The selector by object name keeps the border on the card itself. A bare rule would pass it
    // on to the labels inside, which are frames too.
    ui::setLookStyleSheet(this, [alert = model.alert] {
        return QStringLiteral("#statCard{border:1px solid %1;border-radius:12px;}")
            .arg(alert ? QStringLiteral("#EF4444") : ChartTheme::current().border.name());
    });
    setToolTip(model.help);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(4);
    auto* title = plain(model.title, this, mutedColor());
    title->setFont(ui::AppTypography::caption().font());
    titleRow->addWidget(title, 1);
    auto* info = new ui::AppIcon(QString::fromLatin1(kInfoIcon), 12, mutedColor(), this);
    info->setObjectName(QStringLiteral("statInfoIcon"));
    titleRow->addWidget(info, 0, Qt::AlignVCenter);
    col->addLayout(titleRow);
    col->addSpacing(4);
    auto* value =
        plain(model.value, this, model.alert ? ui::Ink(QColor(0xEF, 0x44, 0x44)) : textColor());
    value->setFont(ui::AppTypography::heading(22).font());
    col->addWidget(value);
    // The gap belongs to the second line, so a card without one leaves no hole above its help.
    if (!model.second.isEmpty()) {
        col->addSpacing(2);
        auto* second = plain(model.second, this, mutedColor());
        second->setFont(ui::AppTypography::caption().font());
        col->addWidget(second);
    }
    col->addSpacing(6);
    // The muted colour itself: faded, its 10 px italic read under 4.5:1.
    ui::TextStyle helpStyle = ui::AppTypography::caption({.color = mutedColor(), .fontSize = 10});
    helpStyle.italic = true;
    // Whole: cut to four lines it stopped mid-word, and a card's help is
    // what tells what its figure means.
    auto* help = new ui::WrappedText(model.help, helpStyle, this);
    help->setObjectName(QStringLiteral("statHelp"));
    col->addWidget(help);
    // Takes the height left over when a neighbouring card in the row is taller, so the texts stay
    // together at the top.
    col->addStretch();
    // Narrow windows wrap the texts rather than widen the page.
    for (QLabel* l : findChildren<QLabel*>()) {
        // Runs after the labels above have been made, since it reaches only those that exist by
        // now. The minimum is 1 and not 0 because Qt reads 0 as unset and would fall back to the
        // minimum size hint, which can be as wide as the longest word.
        l->setWordWrap(true);
        l->setMinimumWidth(1);
    }
    setMinimumWidth(1);
}

StatsStrip::StatsStrip(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), box_(new QVBoxLayout(this)) {
    box_->setContentsMargins(0, 0, 0, 0);
    // Narrows the chart state to the range, the one part of it the stats request depends on.
    auto range = state::select(adminEventsChartProvider,
                               [](const AdminEventsChartState& s) { return s.range; });
    container_.listenWhile(
        this, range, [this](const QString& r) { showRange(r); }, true);
}

void StatsStrip::showRange(const QString& range) {
    // Set before listening: render drops stats whose range differs from range_, so the first
    // result of the new range could otherwise be thrown away.
    range_ = range;
    const auto& member = adminEventsStatsProvider(range);
    // Takes the place of the previous range's subscription. The new one is made before the
    // assignment, so both can exist for a moment; the range captured by the callback lets render
    // tell their results apart.
    statsSub_ = container_.listen(
        member,
        [this, range](const state::AsyncValue<QList<AdminEventStat>>& v) { render(range, v); },
        true);
}

void StatsStrip::render(const QString& range,
                        const state::AsyncValue<QList<AdminEventStat>>& stats) {
    // After a switch from "1h" to "24h", figures for the last hour that still come in must not be
    // shown under the new choice.
    if (range != range_)
        return;
    // Takes the message or the cards with all their children, and the layout lets go of the widget
    // too. Both branches below assign body_ again, so the old pointer is not used after this.
    delete body_;
    const QString label = rangeLabel(range);
    // Stays empty only when there are figures to show, and so picks the branch below. The error is
    // tested before the value: stats holding both show the message, not the cards.
    QString message;
    // Asked for again (the service back after an outage), the cards keep
    // their figures until the new ones come.
    if (stats.hasError())
        message = QStringLiteral("Stats unavailable: ") + statsErrorText(stats);
    else if (!stats.hasValue())
        message = QStringLiteral("Loading ") + label + QStringLiteral("…");
    else if (stats.value().isEmpty())
        message = QStringLiteral("No events in the ") + label + QStringLiteral(" window");
    if (!message.isEmpty()) {
        auto* l = plain(message, this, mutedColor());
        l->setObjectName(QStringLiteral("statsMessage"));
        l->setAlignment(Qt::AlignCenter);
        l->setFixedHeight(60);
        body_ = l;
    } else {
        body_ = new QWidget(this);
        auto* row = new QHBoxLayout(body_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // Equal stretch gives the cards equal shares of the width, however long their texts are.
        for (const StatCardModel& card : statCards(stats.value(), range))
            row->addWidget(new StatCard(card, body_), 1);
    }
    box_->addWidget(body_);
}

QList<StatCard*> StatsStrip::cards() const {
    return findChildren<StatCard*>();
}

// The label exists only while a message stands in place of the cards, so an empty result means
// that cards are shown or nothing has been rendered yet.
QString StatsStrip::message() const {
    auto* l = findChild<QLabel*>(QStringLiteral("statsMessage"));
    return l ? l->text() : QString();
}

QWidget* makeLegend(state::Container& c, const QList<AdminEventSeries>& series,
                    const QSet<QString>& hidden) {
    // Made without a parent: whoever puts it into a layout or panel takes it over.
    auto* legend = new QWidget;
    auto* wrap = new WrapLayout(12, 6, legend);
    for (int p = 0; p < series.size(); ++p) {
        const QString name = series[p].name;
        // The position counts hidden series as well, so switching one off leaves the colours of
        // the other chips alone. The ninth chip has the colour of the first.
        auto* chip = new LegendChip(name, seriesColor(p), hidden.contains(name), false, legend);
        chip->setToolTip(describeEvent(name).value_or(QStringLiteral("Tap to toggle this series")));
        // The chip is the connection's context, so the connection ends with it. The name is copied
        // for the click, but the container is held by reference and must outlive the chip.
        QObject::connect(chip, &QAbstractButton::clicked, chip, [&c, name] {
            c.notifier(adminEventsChartProvider).toggleSeriesVisible(name);
        });
        wrap->addWidget(chip);
    }
    return legend;
}

namespace {
QWidget* multiLineContent(state::Container& c, const QList<AdminEventSeries>& series,
                          const AdminEventsChartState& s, const BucketValue& value,
                          const QString& unit) {
    // The whole list goes in together with the hidden names; the model answers with either a
    // caption or the axes and lines to draw.
    const auto model = multiLineChart(series, s.hiddenSeries, s.data->deployMarkers, value, unit);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Caption and chart have the same height, so the legend below does not jump when one replaces
    // the other.
    if (model.caption)
        col->addWidget(captionBox(*model.caption, 220, content));
    else
        col->addWidget(
            new LineChartView({model.axes, model.lines, unit, 0, model.deploys}, 220, content));
    col->addSpacing(12);
    // Added in both cases: a hidden series can be switched on again even while a caption stands in
    // for the chart.
    col->addWidget(makeLegend(c, series, s.hiddenSeries));
    return content;
}

QWidget* emptyBox(int height) {
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
}
} // namespace

QWidget* makeVolumePanel(state::Container& c, const AdminEventsChartState& s) {
    auto* panel = new ChartPanel(
        QStringLiteral("Volume over time (calls per bucket)"),
        QStringLiteral("How often each endpoint is firing. Tap a legend entry to toggle. Same "
                       "series + colours as the latency chart."),
        multiLineContent(c, s.data->series, s, volumeValue, QStringLiteral("calls")));
    panel->setObjectName(QStringLiteral("volumePanel"));
    return panel;
}

QWidget* makeFailureRatePanel(state::Container& c, const AdminEventsChartState& s) {
    // This list, not the one in the state, goes to both the chart and the legend, so a legend
    // colour follows the position in this list.
    const auto series = failureRateSeries(s.data->series);
    ChartPanel* panel;
    if (series.isEmpty())
        panel = new ChartPanel(QStringLiteral("Failure rate over time"),
                               QStringLiteral("No failures in this range — all calls succeeded."),
                               emptyBox(200));
    else
        panel = new ChartPanel(
            QStringLiteral("Failure rate over time (%)"),
            QStringLiteral("Per-bucket failure % for endpoints that can succeed or fail "
                           "(roundtrip.* / gemini.* / deepgram.*). Intrinsic-failure event types "
                           "(ws_disconnect_abnormal, uncaught_exception, http_*) are excluded — "
                           "read their COUNT on the volume chart instead."),
            multiLineContent(c, series, s, failureRateValue, QStringLiteral("%")));
    panel->setObjectName(QStringLiteral("failurePanel"));
    return panel;
}

QWidget* makeDetectLatencyPanel(state::Container& c, const AdminEventsChartState& s) {
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Latency is held apart from the chart data and may still be absent. The placeholder has the
    // chart's height of 240, without figures or legend.
    if (!s.detectLatency) {
        col->addWidget(captionBox(QStringLiteral("…"), 240, content));
    } else {
        auto* kpis = new QWidget(content);
        auto* wrap = new WrapLayout(24, 8, kpis);
        for (const KpiModel& k : detectLatencyKpis(s.detectLatency->kpis)) {
            auto* box = new QWidget(kpis);
            auto* kc = new QVBoxLayout(box);
            kc->setContentsMargins(0, 0, 0, 0);
            kc->setSpacing(2);
            kc->addWidget(plain(k.label.toUpper(), box, mutedColor(), 10, true));
            auto* value = plain(
                k.value, box, k.alert ? ui::Ink(QColor(0xEF, 0x44, 0x44)) : textColor(), 18, true);
            value->setObjectName(QStringLiteral("kpiValue"));
            kc->addWidget(value);
            wrap->addWidget(box);
        }
        col->addWidget(kpis);
        col->addSpacing(16);
        const auto model = detectLatencyChart(*s.detectLatency, s.hiddenDetectLatencyLines);
        if (model.caption)
            col->addWidget(captionBox(*model.caption, 240, content));
        else
            col->addWidget(new LineChartView({model.axes, model.lines, QStringLiteral("ms"), 1000},
                                             240, content));
        col->addSpacing(8);
        auto* legend = new QWidget(content);
        auto* row = new QHBoxLayout(legend);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        // The first text is the key kept in the set of hidden lines and passed to the notifier;
        // the last is only what the chip shows. Changing a key here alone would part the chip from
        // its line.
        for (const auto& [line, color, label] :
             {std::tuple{QStringLiteral("p50"), QColor(0x0E, 0xA5, 0xE9),
                         QStringLiteral("p50 (typical)")},
              std::tuple{QStringLiteral("p95"), QColor(0xEF, 0x44, 0x44),
                         QStringLiteral("p95 (tail)")}}) {
            auto* chip = new LegendChip(label, color, s.hiddenDetectLatencyLines.contains(line),
                                        true, legend);
            // The click needs a copy of its own: line refers into the temporary list, which is
            // gone by the time the chip is clicked.
            const QString key = line;
            QObject::connect(chip, &QAbstractButton::clicked, chip, [&c, key] {
                c.notifier(adminEventsChartProvider).toggleDetectLatencyLine(key);
            });
            row->addWidget(chip);
        }
        row->addStretch();
        col->addWidget(legend);
    }
    auto* panel = new ChartPanel(
        QStringLiteral("Detect latency (p50 + p95)"),
        QStringLiteral("Successful gemini.detect_scripture calls in the selected range. Timeouts "
                       "+ errors live in the KPI strip below — including them in the percentile "
                       "would clip the p95 line to 8s on any timeout spike."),
        content);
    panel->setObjectName(QStringLiteral("detectPanel"));
    return panel;
}

QWidget* makeOverheadPanel(const AdminEventsChartState& s) {
    const OverheadModel model = overheadModel(*s.data);
    QWidget* content;
    // Without a chart a low empty box takes its place, and the model's title and subtitle, used in
    // both cases, are left to say why.
    if (model.kind != OverheadModel::Kind::Chart) {
        content = emptyBox(80);
    } else {
        LineChartSpec spec{model.axes,
                           {{QStringLiteral("overhead"), model.color, model.points}},
                           QStringLiteral("ms")};
        spec.fillBelow = true;
        spec.fillTooltip = overheadTooltip;
        // Goes with the list of colours below by position: green for 100 ms, red for 300 ms. A
        // reference added to one list needs its entry in the other.
        spec.references = {{100, QStringLiteral("100ms healthy")},
                           {300, QStringLiteral("300ms problem")}};
        spec.referenceColors = {QColor(0x10, 0xB9, 0x81), QColor(0xEF, 0x44, 0x44)};
        // These deploy markers have an empty label, unlike those of the multi-line charts, which
        // come ready from the model.
        for (double x : model.deployXs)
            spec.deploys.append({x, QString()});
        content = new LineChartView(spec, 200);
    }
    auto* panel = new ChartPanel(model.title, model.subtitle, content);
    panel->setObjectName(QStringLiteral("overheadPanel"));
    return panel;
}

namespace {
// A bar filled to a share, in the share's colour.
class ShareBar : public QWidget {
public:
    // The fraction is a share from 0 to 1 and is not clamped here: 0.25 on a bar 200 px wide fills
    // 50 px. The fill colour is fixed, while the track is an ink resolved at each paint and so
    // takes the look of that moment.
    ShareBar(double fraction, QColor color, ui::Ink track, QWidget* parent)
        : QWidget(parent), fraction_(fraction), color_(color), track_(std::move(track)) {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(track_.now());
        p.drawRoundedRect(rect(), 4, 4);
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 4, 4);
    }

private:
    double fraction_;
    QColor color_;
    ui::Ink track_;
};
} // namespace

DistributionPanel::DistributionPanel(state::Container& container, int threshold,
                                     std::function<void(int)> onThreshold, QWidget* parent)
    : QWidget(parent), container_(container), threshold_(threshold),
      onThreshold_(std::move(onThreshold)), box_(new QVBoxLayout(this)) {
    box_->setContentsMargins(0, 0, 0, 0);
    auto range = state::select(adminEventsChartProvider,
                               [](const AdminEventsChartState& s) { return s.range; });
    container_.listenWhile(
        this, range,
        [this](const QString& r) {
            // Another range replaces the inner subscription. The threshold is a member of the
            // panel, so it survives both a new range and the rebuild that each new result brings.
            statsSub_ = container_.listen(
                adminEventsStatsProvider(r),
                [this](const state::AsyncValue<QList<AdminEventStat>>& v) {
                    stats_ = v;
                    render();
                },
                true);
        },
        true);
}

void DistributionPanel::render() {
    // Deleting the panel's widget takes the slider, the threshold label and the rows inside it
    // along, so the members that describe them are reset next.
    while (QLayoutItem* item = box_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    slider_ = nullptr;
    rows_.clear();
    // While loading or after an error the panel is simply empty; StatsStrip shows the message for
    // the same stats.
    if (!stats_ || !stats_->hasValue() || stats_->hasError())
        return;
    const auto picked = distributionStats(stats_->value());
    if (picked.isEmpty()) {
        box_->addWidget(
            new ChartPanel(QStringLiteral("Latency distribution"), QString(),
                           plain(QStringLiteral("No latency-sensitive calls in this window"),
                                 nullptr, mutedColor())));
        return;
    }
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->addWidget(plain(QStringLiteral("Threshold: "), content, mutedColor()));
    auto* value =
        plain(QString::number(threshold_) + QStringLiteral(" ms"), content, textColor(), 0, true);
    head->addWidget(value);
    head->addStretch();
    col->addLayout(head);
    slider_ = new QSlider(Qt::Horizontal, content);
    ui::scrollPastUnlessFocused(slider_);
    // The range comes before the value, because setValue clamps to it: within a slider's default 0
    // to 99, a threshold of 500 would become 99.
    slider_->setRange(100, 10'000);
    slider_->setSingleStep(100);
    slider_->setPageStep(100);
    slider_->setValue(threshold_);
    slider_->setToolTip(QString::number(threshold_) + QStringLiteral(" ms"));
    thresholdLabel_ = value;
    // Connected only after the value is set, so that putting the stored threshold back is not
    // reported as a change by the user.
    QObject::connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        // Dragging can stop at any number, so it is rounded to the nearest hundred: 1234 gives
        // 1200, 1250 gives 1300. Moving from 1210 to 1240 stays at 1200 and ends at the next test,
        // with no callback and no rebuilt rows.
        const int snapped = int(std::lround(v / 100.0) * 100);
        if (snapped == threshold_)
            return;
        threshold_ = snapped;
        if (onThreshold_)
            onThreshold_(snapped);
        renderRows();
    });
    col->addWidget(slider_);
    col->addSpacing(8);
    // The rows have a holder of their own, so they can be replaced during a drag while the slider
    // itself stays in place.
    rowsBox_ = new QWidget(content);
    new QVBoxLayout(rowsBox_);
    rowsBox_->layout()->setContentsMargins(0, 0, 0, 0);
    rowsBox_->layout()->setSpacing(0);
    col->addWidget(rowsBox_);
    // Kept so that moving the slider works the rows out again from the same stats, without another
    // request.
    picked_ = picked;
    renderRows();
    box_->addWidget(new ChartPanel(
        QStringLiteral("Latency distribution (successful calls in window)"),
        QStringLiteral("Drag the slider to a latency threshold. The numbers show what fraction of "
                       "each endpoint's calls beat it."),
        content));
}

// Uses the label, the slider and the rows' holder, so it may run only once render has set all
// three. It rebuilds every row, as both bar and text depend on the threshold.
void DistributionPanel::renderRows() {
    thresholdLabel_->setText(QString::number(threshold_) + QStringLiteral(" ms"));
    slider_->setToolTip(thresholdLabel_->text());
    // The cast holds because render gives the holder a QVBoxLayout and nothing else.
    auto* col = static_cast<QVBoxLayout*>(rowsBox_->layout());
    while (QLayoutItem* item = col->takeAt(0)) {
        // Each row is a nested layout, and a layout does not own its widgets. Deleting the row
        // alone would leave its name, bar and text behind as children of the holder, so they are
        // deleted first.
        if (item->layout()) {
            while (QLayoutItem* inner = item->layout()->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    rows_.clear();
    for (const AdminEventStat& stat : picked_) {
        const DistributionRowModel row = distributionRow(stat, threshold_);
        rows_.append(row);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 4, 0, 4);
        auto* name = plain(row.name, rowsBox_, textColor());
        name->setFixedWidth(180);
        ui::setElidedText(name, row.name, 180);
        line->addWidget(name);
        // Name and figure have fixed widths and the bar takes the rest, so bars start and end at
        // the same place in all rows and their lengths can be compared.
        line->addWidget(new ShareBar(row.fraction, row.color, mutedColor().at(15), rowsBox_), 1);
        line->addSpacing(8);
        auto* text = plain(row.text, rowsBox_, mutedColor());
        text->setFixedWidth(96);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(text);
        col->addLayout(line);
    }
}

// The dialog draws its own face here, which is visible only where the widgets on top leave their
// background transparent.
void EventDetailsDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ui::paintDialogFace(p, rect());
}

EventDetailsDialog::EventDetailsDialog(state::Container& container, const AdminEvent& event,
                                       QWidget* parent)
    : QDialog(parent) {
    const ui::Ink title = textColor();
    setObjectName(QStringLiteral("eventDetails"));
    // Closing destroys the dialog, so it has to be created with new, and a pointer to it must not
    // be used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Event #") + QString::number(event.id));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(16);
    auto* heading = plain(QStringLiteral("Event #") + QString::number(event.id), this, title);
    heading->setFont(ui::AppTypography::heading(16).font());
    col->addWidget(heading);
    auto* inner = new QWidget;
    // Fixed before anything is measured: the height the dialog opens with is worked out below for
    // exactly this width.
    inner->setFixedWidth(560);
    auto* ic = new QVBoxLayout(inner);
    ic->setContentsMargins(0, 0, 0, 0);
    ic->setSpacing(0);
    auto* summary = plain(eventSummary(event), inner, mutedColor());
    summary->setObjectName(QStringLiteral("summary"));
    summary->setFont(ui::AppTypography::caption().font());
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ic->addWidget(summary);
    ic->addSpacing(12);
    auto* metaTitle = plain(QStringLiteral("metadata"), inner, title);
    metaTitle->setFont(ui::AppTypography::label({.fontSize = 13}).font());
    ic->addWidget(metaTitle);
    ic->addSpacing(4);
    // One string serves both the label and the copy button, so what is copied is what is shown.
    const QString meta = metadataText(event);
    auto* metaLabel = new QLabel(meta, inner);
    metaLabel->setTextFormat(Qt::PlainText);
    metaLabel->setObjectName(QStringLiteral("metadata"));
    metaLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(12);
    metaLabel->setFont(mono);
    ui::setLookStyleSheet(metaLabel, [] {
        return QStringLiteral("color:%1;background:rgba(0,0,0,0.2);border:1px solid %2;"
                              "border-radius:6px;padding:10px;")
            .arg(textColor().now().name(QColor::HexArgb), ChartTheme::current().border.name());
    });
    ic->addWidget(metaLabel);
    // Long values (a browser's user agent, a nested map) wrap inside the
    // 560 px column instead of running past it.
    summary->setWordWrap(true);
    metaLabel->setWordWrap(true);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("detailsScroll"));
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The summary stands on the dialog's own background, inside its margins,
    // not on a darker box with no room around the text.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The column keeps its width with room for the vertical bar; the dialog
    // opens as tall as the content, up to a height from which it scrolls.
    inner->ensurePolished();
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    scroll->setFixedWidth(inner->width() + bar);
    // Measured after fonts and word wrap are set, since both change the height. Content 300 px
    // high gets 300 and needs no scrolling; at 900 the minimum stays 480 and the rest scrolls.
    scroll->setMinimumHeight(std::min(ic->totalHeightForWidth(inner->width()), 480));
    col->addWidget(scroll);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    auto clipboard = container.read(clipboardProvider);
    // The tuple type is spelled out because each lambda has a type of its own, and a braced list
    // needs elements of one type. The text and the event are captured by copy, so the caller's
    // event is not needed once the dialog is built.
    for (const auto& [text, kind, fn] :
         {std::tuple<QString, ui::ButtonKind, std::function<void()>>{
              QStringLiteral("Copy metadata"), ui::ButtonKind::text,
              [clipboard, meta] { clipboard->setText(meta); }},
          std::tuple<QString, ui::ButtonKind, std::function<void()>>{
              QStringLiteral("Copy full event"), ui::ButtonKind::text,
              [clipboard, event] { clipboard->setText(eventAsJson(event)); }},
          std::tuple<QString, ui::ButtonKind, std::function<void()>>{
              QStringLiteral("Close"), ui::ButtonKind::filled, [this] { close(); }}}) {
        auto* b = new QPushButton(text, this);
        ui::styleButton(b, kind);
        // A filled button takes the full width elsewhere; here it sits beside
        // the others.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Push buttons in a QDialog are auto-default, and Enter would press one of them, perhaps
        // copying something unasked.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, fn);
        actions->addWidget(b);
    }
    col->addLayout(actions);
    // At its own size before it is shown: the dialog centres itself over the
    // program with the size it has then.
    adjustSize();
}

// The constructor always makes a label with this object name, which is why the lookup is used
// directly. The name has to be changed in both places together; the same goes for the metadata.
QString EventDetailsDialog::summary() const {
    return findChild<QLabel*>(QStringLiteral("summary"))->text();
}
QString EventDetailsDialog::metadata() const {
    return findChild<QLabel*>(QStringLiteral("metadata"))->text();
}
// Matches the visible text exactly, so a button whose caption is reworded is no longer found and
// the result is null.
QPushButton* EventDetailsDialog::action(const QString& text) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace qv::admin::events

#include "moc_events_panels.cpp"
