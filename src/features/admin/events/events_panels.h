#pragma once

// The sections of the events page. Each takes only its own inputs, so a feed
// tick never rebuilds a chart and a chart refetch never rebuilds the feed.

#include "features/admin/admin_event.h"
#include "features/admin/admin_events_chart.h"
#include "features/admin/admin_events_notifier.h"
#include "features/admin/events/chart_models.h"
#include "features/admin/events/live_feed_section.h"
#include "features/admin/events/stat_cards.h"
#include "platform/state/providers.h"

#include <QDialog>
#include <QFrame>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace qv::admin::events {

class LegendChip;

// One summary card.
class StatCard : public QFrame {
    Q_OBJECT
public:
    StatCard(const StatCardModel& model, QWidget* parent = nullptr);
    const StatCardModel& model() const { return model_; }

private:
    StatCardModel model_;
};

// The five cards over the chosen range's statistics; follows the range only.
class StatsStrip : public QWidget {
    Q_OBJECT
public:
    StatsStrip(state::Container& container, QWidget* parent = nullptr);
    QList<StatCard*> cards() const;
    QString message() const; // "Loading last hour…" and the like; empty with cards

private:
    void showRange(const QString& range);
    void render(const QString& range, const state::AsyncValue<QList<AdminEventStat>>& stats);

    state::Container& container_;
    QVBoxLayout* box_;
    QWidget* body_ = nullptr;
    state::Subscription statsSub_;
    QString range_;
};

// Volume, failure rate, detection latency and overhead, each a panel built
// whole from the chart state.
QWidget* makeVolumePanel(state::Container& c, const AdminEventsChartState& s);
QWidget* makeFailureRatePanel(state::Container& c, const AdminEventsChartState& s);
QWidget* makeDetectLatencyPanel(state::Container& c, const AdminEventsChartState& s);
QWidget* makeOverheadPanel(const AdminEventsChartState& s);

// A legend of chips that toggle series in the chart state.
QWidget* makeLegend(state::Container& c, const QList<AdminEventSeries>& series,
                    const QSet<QString>& hidden);

// What share of each endpoint's calls beat the dragged threshold.
class DistributionPanel : public QWidget {
    Q_OBJECT
public:
    DistributionPanel(state::Container& container, int threshold,
                      std::function<void(int)> onThreshold, QWidget* parent = nullptr);
    QSlider* slider() const { return slider_; }
    QList<DistributionRowModel> rows() const { return rows_; }

private:
    void render();
    void renderRows();

    state::Container& container_;
    int threshold_;
    QList<AdminEventStat> picked_;
    QLabel* thresholdLabel_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    std::function<void(int)> onThreshold_;
    QVBoxLayout* box_;
    QSlider* slider_ = nullptr;
    QList<DistributionRowModel> rows_;
    state::Subscription statsSub_;
    std::optional<state::AsyncValue<QList<AdminEventStat>>> stats_;
};

// The details of one event, with its copy actions.
class EventDetailsDialog : public QDialog {
    Q_OBJECT
public:
    EventDetailsDialog(state::Container& container, const AdminEvent& event,
                       QWidget* parent = nullptr);
    QString summary() const;
    QString metadata() const;
    QPushButton* action(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv::admin::events
