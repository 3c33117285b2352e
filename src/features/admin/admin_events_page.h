#pragma once

// The "Events" tab of the administration console: header, range choices,
// summary cards, the chart panels, the latency distribution and the live feed.

#include "features/admin/admin_events_chart.h"
#include "platform/state/providers.h"

#include <QScrollArea>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv::admin {

namespace events {
class DistributionPanel;
class LiveFeedSection;
class StatsStrip;
} // namespace events

class AdminEventsPage : public QScrollArea {
    Q_OBJECT
public:
    explicit AdminEventsPage(state::Container& container, QWidget* parent = nullptr);

    QString updatedText() const;
    // Over the cards while the service fails: since when, that the figures
    // are old, a refresh that failed. Empty (and hidden) while it answers.
    QLabel* outageNotice() const { return outage_; }
    QPushButton* userButton() const { return userButton_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* rangePill(const QString& code) const;
    events::StatsStrip* statsStrip() const { return strip_; }
    events::DistributionPanel* distribution() const { return distribution_; }
    events::LiveFeedSection* liveFeed() const { return feed_; }
    // The panels of the chart rows by object name ("volumePanel" ...), or
    // the centred message shown instead.
    QWidget* chartPanel(const QString& name) const;
    QString chartMessage() const;
    int distributionThreshold() const { return threshold_; }
    bool feedExpanded() const { return expanded_; }

    // Runs the user filter: an id dialog while the account list is empty,
    // else a list of the accounts.
    void pickUser();

protected:
    // While shown, the service is checked every few seconds (the charts'
    // notifier), so that an outage is marked within seconds.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void renderHeader(const AdminEventsChartState& state);
    void renderOutage(const AdminEventsChartState& state);
    void syncPills(const QString& range);
    void renderCharts(const AdminEventsChartState& state);

    state::Container& container_;
    QLabel* updated_;
    QPushButton* userButton_;
    QPushButton* refresh_;
    QList<QPushButton*> pills_;
    QLabel* outage_;
    int refreshLook_ = 0; // 0 ready, 1 on its way, 2 failed
    events::StatsStrip* strip_;
    QWidget* charts_ = nullptr;
    QVBoxLayout* chartsBox_;
    events::DistributionPanel* distribution_;
    events::LiveFeedSection* feed_ = nullptr;
    int threshold_ = 1000;
    bool expanded_ = false;
};

} // namespace qv::admin
