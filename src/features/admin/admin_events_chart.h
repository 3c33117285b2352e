#pragma once

// What the event charts show: the chosen window and user, the hidden lines,
// and the service's last time series and detection latency answers, fetched
// together at start, on every change, on request and every 60 s; while the
// service fails, again by itself every few seconds, with since when it fails.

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
    // Since when the fetches fail: when the first fetch that failed (or that
    // has long had no answer) was sent after the last answer; none while the
    // service answers. What is shown is older than this. Without an error,
    // that fetch is still waiting.
    std::optional<QDateTime> failingSince;
    // The failure is of a kind that passes (the service unreachable, slow or
    // failing): it is fetched again within seconds, not only at the poll.
    bool retrying = false;
    // A fetch of the refresh button is on its way.
    bool refreshing = false;
    // When the refresh button's last fetch failed; none once one answers.
    std::optional<QDateTime> refreshFailedAt;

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
        std::optional<QDateTime> failingSince{};
        bool clearFailingSince = false;
        std::optional<bool> retrying{};
        std::optional<bool> refreshing{};
        std::optional<QDateTime> refreshFailedAt{};
        bool clearRefreshFailedAt = false;
    };
    AdminEventsChartState copyWith(Changes changes) const;

    bool operator==(const AdminEventsChartState&) const = default;
};

class AdminEventsChartNotifier : public state::Notifier<AdminEventsChartState> {
public:
    static constexpr int kPollMs = 60'000;
    // The waits before fetching again after failures in a row: 1, 2 and 4 s,
    // then this long each, until the service answers.
    static constexpr int kLateRetryMs = 5'000;
    // A fetch without an answer this long marks the figures as old, from
    // when it was sent, while it still waits.
    static constexpr int kNoAnswerMs = 6'000;
    static int retryDelayMs(int failures);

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
    // Fetches now; the state says while it runs and when it failed.
    QCoro::Task<> refresh();

private:
    struct Run;

    QCoro::Task<> _fetch(bool byRefresh = false);
    void _restartPoll();
    void scheduleRetry();
    // The statistics of a range are asked for again once the service answers
    // the charts after failing, or when they had failed: they are otherwise
    // fetched only when their range is chosen, and would stay "unavailable"
    // (or the figures of before the outage) until the range changed.
    void refetchStats(const QString& range, bool afterOutage);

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
