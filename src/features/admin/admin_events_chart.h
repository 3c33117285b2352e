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
    // Since when the service fails the page: when the first request of the
    // charts, the statistics, the live feed or the page's check (one that
    // failed, or that has long had no answer) was sent after the last answer,
    // or when the realtime link was lost; none while the service answers.
    // What is shown is older than this.
    std::optional<QDateTime> failingSince;
    // The last such failure in words ("the service could not be reached");
    // none while the request that marked it still waits for its answer.
    std::optional<QString> outageReason;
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
        std::optional<QString> outageReason{};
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
    // A request without an answer this long marks the figures as old, from
    // when it was sent, while it still waits.
    static constexpr int kNoAnswerMs = 4'500;
    // While the page is shown, how often the service is asked whether it
    // answers (a light request): with kNoAnswerMs, a service that stops or
    // hangs is marked within 10 s, dated within 5 s of it.
    static constexpr int kCheckMs = 4'000;
    static constexpr const char* kCheckPath = "/api/v1/user";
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
    // The events page is shown (or no longer): while it is, the service is
    // checked every kCheckMs.
    void setWatched(bool watched);
    // Another request of the page (the statistics, the feed) failed or went
    // unanswered, or the realtime link was lost: the figures are old from
    // `since` (the earliest such moment counts), for `reason` (none while
    // that request still waits).
    void noteOutage(const QDateTime& since, std::optional<QString> reason);
    // The page's check of the service is waiting for its answer.
    bool checkInFlight() const;

private:
    struct Run;

    QCoro::Task<> _fetch(bool byRefresh = false);
    QCoro::Task<> _check();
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
