#pragma once

// What the event charts show: the chosen window and user, the hidden lines,
// and the service's last time series and detection latency answers, fetched
// together at start, on every change, on request and every 60 s.

#include "features/admin/admin_event.h"
#include "features/admin/admin_user.h"
#include "platform/state/providers.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <memory>
#include <optional>

namespace qv::admin {

struct AdminEventsChartState {
    QString range = QStringLiteral("1h");
    std::optional<QString> userId;
    QSet<QString> hiddenSeries;
    std::optional<AdminEventTimeseries> data;
    std::optional<DetectLatencyData> detectLatency;
    QSet<QString> hiddenDetectLatencyLines;
    bool loading = true;
    std::optional<QString> error;

    struct Changes {
        std::optional<QString> range{};
        std::optional<QString> userId{};
        bool clearUserId = false;
        std::optional<QSet<QString>> hiddenSeries{};
        std::optional<AdminEventTimeseries> data{};
        std::optional<DetectLatencyData> detectLatency{};
        std::optional<QSet<QString>> hiddenDetectLatencyLines{};
        std::optional<bool> loading{};
        std::optional<QString> error{};
        bool clearError = false;
    };
    AdminEventsChartState copyWith(Changes changes) const;

    bool operator==(const AdminEventsChartState&) const = default;
};

class AdminEventsChartNotifier : public state::Notifier<AdminEventsChartState> {
public:
    static constexpr int kPollMs = 60'000;

    ~AdminEventsChartNotifier() override;

    // Fetches and starts the poll for the signed-in account; a change of
    // account (or sign-out) stops the poll.
    AdminEventsChartState build(state::Ref& ref) override;

    // Nothing for the range already chosen; else loads it and restarts the poll.
    QCoro::Task<> setRange(QString range);
    // None means everyone; the same id again still fetches.
    QCoro::Task<> setUserId(std::optional<QString> userId);
    void toggleSeriesVisible(const QString& name);
    void toggleDetectLatencyLine(const QString& line);
    QCoro::Task<> refresh();

private:
    struct Run;

    QCoro::Task<> _fetch();
    void _restartPoll();
    // The statistics of a range that failed are asked for again once the
    // service answers the charts: they are otherwise fetched only when their
    // range is chosen, and would say "unavailable" until the range changed.
    void retryFailedStats(const QString& range);

    std::shared_ptr<Run> run_;
};

extern const state::NotifierProvider<AdminEventsChartNotifier> adminEventsChartProvider;

// The per-kind statistics of a range's window, fetched once per member (and
// again after a failure, once a chart fetch succeeds).
extern const state::Family<QString, state::FutureProvider<QList<AdminEventStat>>>
    adminEventsStatsProvider;

// Now minus the range's length (24 hours for an unknown code); none for "all".
std::optional<QDateTime> adminEventsRangeToFrom(const QString& range);

// The short name the page shows for a user id: "Everyone" for none, the
// account's trimmed first name or e-mail, else the id cut to eight characters.
QString displayUserName(const QList<AdminUser>& users, const std::optional<QString>& userId);

} // namespace qv::admin
