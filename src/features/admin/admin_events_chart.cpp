/*
 * Keeps the state behind the admin event charts: it fetches the time series and the detection
 * latency together, polls, retries after outages and marks figures as old while the service fails.
 * Each build makes a Run, which the timers and coroutines of that build share; code resuming after
 * an await must look at run->live before it touches the notifier, which may be gone. Answers enter
 * the state through _fetch, while _check and the stats provider only report trouble through
 * noteOutage. A successful _fetch is what lifts the outage marks.
 */
#include "features/admin/admin_events_chart.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/time/time_source.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/api/api_exception.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/signed_in_session.h"
#include "features/admin/admin_events_repository.h"
#include "features/admin/events/events_format.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

namespace qv::admin {

namespace {

// The charts run for a signed-in staff account only.
QString signedInAdminId(const AuthState& auth) {
    // An empty string stands for "no staff account"; build and setWatched both test for that.
    return auth.isAuthenticated() && auth.user && auth.user->isAdmin ? auth.user->id : QString();
}

// Works on its own copy, so the set inside the current state is not changed before setState.
// remove tells whether the name was there.
QSet<QString> toggled(QSet<QString> set, const QString& name) {
    if (!set.remove(name))
        set.insert(name);
    return set;
}

// One request's outcome, so that both can be awaited before either applies.
template <typename T> struct Outcome {
    // After capture has finished, either value is set or error and failure are, never both.
    std::optional<T> value;
    QString failure;
    std::exception_ptr error;
};

// Lets no exception out. Otherwise a failure of the first awaited request would unwind _fetch
// while the second still writes to its Outcome. into must outlive the task.
template <typename T> QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T>& into) {
    try {
        into.value = co_await std::move(task);
    } catch (...) {
        into.error = std::current_exception();
        into.failure = events::failureInWords(into.error);
    }
}

} // namespace

// One build's poll and fetch order. Fetches are numbered: an answer older
// than one already applied, or for a range or user no longer chosen, is
// dropped so that a slow reply never replaces newer data.
struct AdminEventsChartNotifier::Run {
    // Cleared when the build is disposed or the notifier destroyed. Coroutines hold the Run by
    // shared_ptr, so they can still read this afterwards.
    bool live = true;
    quint64 started = 0;
    // The highest ticket whose outcome was taken over, failures included; 0 before the first.
    quint64 applied = 0;
    std::unique_ptr<Timer> poll;
    // Fetching again after a failure: one wait at a time, longer with each
    // failure in a row, until an answer.
    std::unique_ptr<Timer> retry;
    // Counts the waits begun since the last good answer, not each failed request.
    int failures = 0;
    // A count and not a flag, since a second press can overlap the first.
    int refreshesOnTheirWay = 0;
    // While the page is shown: the service's check, one at a time.
    std::unique_ptr<Timer> check;
    bool checking = false;
    // Tells _check whether an answer that could lift the marks is already on its way.
    int fetchesOnTheirWay = 0;
};

// An unset field in changes means "keep". That leaves no way to say "make it empty" for optional
// fields, hence the clear flags, which win over a value given at the same time.
AdminEventsChartState AdminEventsChartState::copyWith(Changes changes) const {
    AdminEventsChartState next = *this;
    if (changes.range)
        next.range = *changes.range;
    if (changes.clearUserId)
        next.userId.reset();
    else if (changes.userId)
        next.userId = changes.userId;
    if (changes.hiddenSeries)
        next.hiddenSeries = *changes.hiddenSeries;
    if (changes.data)
        next.data = std::move(changes.data);
    if (changes.detectLatency)
        next.detectLatency = std::move(changes.detectLatency);
    if (changes.hiddenDetectLatencyLines)
        next.hiddenDetectLatencyLines = *changes.hiddenDetectLatencyLines;
    if (changes.loading)
        next.loading = *changes.loading;
    if (changes.clearError)
        next.error.reset();
    else if (changes.error)
        next.error = changes.error;
    // The reason goes with the date, so that no reason outlives its outage.
    if (changes.clearFailingSince) {
        next.failingSince.reset();
        next.outageReason.reset();
    } else if (changes.failingSince) {
        next.failingSince = changes.failingSince;
    }
    // Apart from the branch above, so that noteOutage can replace the reason and leave the date
    // alone.
    if (changes.outageReason)
        next.outageReason = changes.outageReason;
    if (changes.retrying)
        next.retrying = *changes.retrying;
    if (changes.refreshing)
        next.refreshing = *changes.refreshing;
    if (changes.clearRefreshFailedAt)
        next.refreshFailedAt.reset();
    else if (changes.refreshFailedAt)
        next.refreshFailedAt = changes.refreshFailedAt;
    return next;
}

// Doubles from one second: failures 1, 2 and 3 wait 1000, 2000 and 4000 ms, later ones
// kLateRetryMs. The max keeps the shift from going negative for 0.
int AdminEventsChartNotifier::retryDelayMs(int failures) {
    if (failures <= 3)
        return 1000 << std::max(0, failures - 1);
    return kLateRetryMs;
}

// The timers' callbacks capture this, so they must not fire after this point; live stops the
// coroutines still waiting for an answer.
AdminEventsChartNotifier::~AdminEventsChartNotifier() {
    if (run_) {
        run_->live = false;
        run_->poll.reset();
        run_->retry.reset();
        run_->check.reset();
    }
}

AdminEventsChartState AdminEventsChartNotifier::build(state::Ref& ref) {
    bindToSignedInSession(ref);
    const QString viewer = ref.watch(state::select(authNotifierProvider, signedInAdminId));
    // A fresh Run per build, so answers to requests of an earlier build find their own Run dead
    // and cannot reach the new state.
    auto run = std::make_shared<Run>();
    run_ = run;
    // Captures the Run and not this, so it does not matter whether disposal or the destructor
    // comes first.
    ref.onDispose([run] {
        run->live = false;
        run->poll.reset();
        run->retry.reset();
        run->check.reset();
    });
    // Without a staff account neither fetch nor poll is started, so loading would otherwise stay
    // on for good.
    if (viewer.isEmpty())
        return AdminEventsChartState{}.copyWith({.loading = false});
    // The fetch reads the state, which exists once build has returned.
    QMetaObject::invokeMethod(
        qApp,
        [this, run] {
            // The build may have been disposed before the queued call runs; this is tested before
            // this is used.
            if (run->live)
                spawn(_fetch());
        },
        Qt::QueuedConnection);
    _restartPoll();
    return AdminEventsChartState{};
}

QCoro::Task<> AdminEventsChartNotifier::setRange(QString range) {
    if (range == state().range)
        co_return;
    // The state changes first because _fetch takes the range from it, and because answers for the
    // old range are then recognised and dropped.
    setState(state().copyWith({.range = range, .loading = true}));
    // Gives the new range a full poll period, not the rest of the old one.
    _restartPoll();
    co_await _fetch();
}

QCoro::Task<> AdminEventsChartNotifier::setUserId(std::optional<QString> userId) {
    // An empty userId means everyone and has to go through clearUserId, as copyWith reads an unset
    // userId as "keep".
    setState(state().copyWith({.userId = userId, .clearUserId = !userId, .loading = true}));
    co_await _fetch();
}

void AdminEventsChartNotifier::toggleSeriesVisible(const QString& name) {
    setState(state().copyWith({.hiddenSeries = toggled(state().hiddenSeries, name)}));
}

void AdminEventsChartNotifier::toggleDetectLatencyLine(const QString& line) {
    setState(state().copyWith(
        {.hiddenDetectLatencyLines = toggled(state().hiddenDetectLatencyLines, line)}));
}

QCoro::Task<> AdminEventsChartNotifier::refresh() {
    co_await _fetch(true);
}

// One round of both requests, used by the poll, the retry, the user's choices and refresh.
// byRefresh only adds the refreshing mark and, on failure, refreshFailedAt.
QCoro::Task<> AdminEventsChartNotifier::_fetch(bool byRefresh) {
    std::shared_ptr<Run> run = run_;
    if (!run || !run->live)
        co_return;
    const quint64 ticket = ++run->started;
    // Copies from the time of sending, compared with the state again when the answers are in.
    const QString range = state().range;
    const std::optional<QString> userId = state().userId;
    if (byRefresh) {
        ++run->refreshesOnTheirWay;
        setState(state().copyWith({.refreshing = true}));
    }
    // The first fetch that fails dates the outage from when it was sent; one
    // that has no answer after a few seconds already marks the figures, so a
    // hanging service is not left unmarked until the time-out.
    const QDateTime startedAt = now();
    Timer noAnswer;
    noAnswer.setSingleShot(true);
    QObject::connect(&noAnswer, &Timer::timeout, &noAnswer, [this, run, ticket, startedAt] {
        // Only the newest fetch may mark the figures; one that has been overtaken leaves that to
        // its successor.
        if (run->live && ticket == run->started)
            noteOutage(startedAt, std::nullopt);
    });
    noAnswer.start(kNoAnswerMs);
    ++run->fetchesOnTheirWay;
    auto api = ref().read(apiClientProvider);
    Outcome<AdminEventTimeseries> series;
    Outcome<DetectLatencyData> latency;
    // Locals of this coroutine, declared before the tasks, so they last until both requests are
    // done.
    AdminEventsRepository seriesRepo(api);
    AdminEventsRepository latencyRepo(api);
    // QCoro tasks start when they are created, so both requests run side by side and the awaits
    // below only collect them.
    QCoro::Task<> seriesTask = capture(seriesRepo.timeseries(range, userId), series);
    QCoro::Task<> latencyTask = capture(latencyRepo.detectLatency(range), latency);
    co_await seriesTask;
    co_await latencyTask;
    noAnswer.stop();
    --run->fetchesOnTheirWay;
    // Must come before any use of state(), since the notifier may have been destroyed during the
    // awaits.
    if (!run->live)
        co_return;
    if (byRefresh)
        --run->refreshesOnTheirWay;
    // Still refreshing while another press waits for its answer.
    const bool refreshing = run->refreshesOnTheirWay > 0;
    // With tickets 4 and 5 under way and 5 answered first, applied is 5 and 4 is dropped. If 4
    // comes first it is shown and 5 replaces it later. A dropped answer still has to update the
    // refreshing mark.
    if (ticket < run->applied || state().range != range || state().userId != userId) {
        if (state().refreshing != refreshing)
            setState(state().copyWith({.refreshing = refreshing}));
        co_return;
    }
    // Set for failures too, so an older success arriving after a newer failure does not lift its
    // marks.
    run->applied = ticket;
    // Both halves are needed. If one fails, the previous data of both stays, so the two charts
    // always show the same fetch.
    if (series.value && latency.value) {
        // Read before setState, which clears failingSince.
        const bool afterOutage = state().failingSince.has_value();
        run->failures = 0;
        if (run->retry)
            run->retry->stop();
        setState(state().copyWith({.data = std::move(series.value),
                                   .detectLatency = std::move(latency.value),
                                   .loading = false,
                                   .clearError = true,
                                   .clearFailingSince = true,
                                   .retrying = false,
                                   .refreshing = refreshing,
                                   .clearRefreshFailedAt = true}));
        refetchStats(range, afterOutage);
        co_return;
    }
    // When both requests failed, the series' failure is the one shown.
    const QString failure = series.value ? latency.failure : series.failure;
    const std::exception_ptr error = series.value ? latency.error : series.error;
    // Comes before the changes are built, because retrying asks whether the retry timer is active.
    // Failures that are no outage wait for the next poll.
    if (events::isOutage(error))
        scheduleRetry();
    const QDateTime at = now();
    // failingSince only moves back: an outage dated 10:00:00 keeps that date when a fetch sent at
    // 10:00:30 fails as well.
    AdminEventsChartState::Changes changes{
        .loading = false,
        .error = failure,
        .failingSince = std::min(state().failingSince.value_or(startedAt), startedAt),
        .outageReason = failure,
        .retrying = (run->retry && run->retry->isActive()) || run->check != nullptr,
        .refreshing = refreshing,
    };
    if (byRefresh)
        changes.refreshFailedAt = at;
    setState(state().copyWith(std::move(changes)));
}

// run->check doubles as the "watched" flag, so repeated calls with the same value change nothing
// and do not restart the timer.
void AdminEventsChartNotifier::setWatched(bool watched) {
    std::shared_ptr<Run> run = run_;
    if (!run || !run->live || watched == (run->check != nullptr))
        return;
    if (!watched) {
        run->check.reset();
        return;
    }
    // Only a staff account's charts fetch at all.
    if (signedInAdminId(ref().read(authNotifierProvider)).isEmpty())
        return;
    run->check = std::make_unique<Timer>();
    QObject::connect(run->check.get(), &Timer::timeout, run->check.get(),
                     [this] { spawn(_check()); });
    run->check->start(kCheckMs);
}

// Asks whether the service answers at all, without fetching figures. A tick that comes while a
// check is still waiting is skipped.
QCoro::Task<> AdminEventsChartNotifier::_check() {
    std::shared_ptr<Run> run = run_;
    if (!run || !run->live || run->checking)
        co_return;
    run->checking = true;
    const QDateTime startedAt = now();
    Timer noAnswer;
    noAnswer.setSingleShot(true);
    QObject::connect(&noAnswer, &Timer::timeout, &noAnswer, [this, run, startedAt] {
        if (run->live)
            noteOutage(startedAt, std::nullopt);
    });
    noAnswer.start(kNoAnswerMs);
    std::exception_ptr error;
    // The local pointer keeps the client alive during the await.
    std::shared_ptr<ApiClient> api = ref().read(apiClientProvider);
    try {
        co_await api->get(QString::fromLatin1(kCheckPath));
    } catch (...) {
        // Kept for later, so that the timer is stopped and checking cleared on success and failure
        // alike.
        error = std::current_exception();
    }
    noAnswer.stop();
    run->checking = false;
    if (!run->live)
        co_return;
    // An error that is no outage counts as an answer and goes on to the fetch below.
    if (error && events::isOutage(error)) {
        noteOutage(startedAt, events::failureInWords(error));
        co_return;
    }
    // The service answers again: the figures are fetched at once, not at the
    // next retry or poll (their answer lifts the marks).
    if (state().failingSince && run->fetchesOnTheirWay == 0)
        spawn(_fetch());
}

bool AdminEventsChartNotifier::checkInFlight() const {
    return run_ && run_->checking;
}

// Merges one sign of trouble into the state. The date only moves to an earlier time, and an empty
// reason leaves the known one in place.
void AdminEventsChartNotifier::noteOutage(const QDateTime& since, std::optional<QString> reason) {
    std::shared_ptr<Run> run = run_;
    if (!run || !run->live)
        return;
    const AdminEventsChartState& s = state();
    AdminEventsChartState::Changes changes;
    if (!s.failingSince || since < *s.failingSince)
        changes.failingSince = since;
    if (reason && reason != s.outageReason)
        changes.outageReason = reason;
    // Can turn retrying on but never off; _fetch does that.
    const bool retrying = s.retrying || run->check != nullptr;
    if (retrying != s.retrying)
        changes.retrying = retrying;
    // Skips setState when nothing differs, since repeated checks report the same outage over and
    // over.
    if (!changes.failingSince && !changes.outageReason && !changes.retrying)
        return;
    setState(s.copyWith(std::move(changes)));
}

// Called only from _fetch, after it has found the Run live, so run is not null.
void AdminEventsChartNotifier::scheduleRetry() {
    std::shared_ptr<Run> run = run_;
    // Failures that arrive during a wait neither restart nor lengthen it: a failed poll and a
    // failed refresh count once.
    if (run->retry && run->retry->isActive())
        return;
    if (!run->retry) {
        run->retry = std::make_unique<Timer>();
        run->retry->setSingleShot(true);
        QObject::connect(run->retry.get(), &Timer::timeout, run->retry.get(),
                         [this] { spawn(_fetch()); });
    }
    // Counted before the delay is computed, so the first wait is retryDelayMs(1), one second.
    run->retry->start(retryDelayMs(++run->failures));
}

void AdminEventsChartNotifier::refetchStats(const QString& range, bool afterOutage) {
    state::Container& container = ref().container();
    const auto& stats = adminEventsStatsProvider(range);
    if (!container.exists(stats))
        return;
    const auto& current = container.read(stats);
    // Stats that ended in an error are fetched again after any good answer. Stats that look fine
    // are renewed only after an outage, and not while already loading.
    if (current.hasError() || (afterOutage && !current.isLoading()))
        container.invalidate(stats);
}

void AdminEventsChartNotifier::_restartPoll() {
    std::shared_ptr<Run> run = run_;
    // Replacing the timer destroys the old one with its connection, so no two polls run at once.
    run->poll = std::make_unique<Timer>();
    QObject::connect(run->poll.get(), &Timer::timeout, run->poll.get(),
                     [this] { spawn(_fetch()); });
    run->poll->start(kPollMs);
}

const state::NotifierProvider<AdminEventsChartNotifier>
    adminEventsChartProvider("adminEventsChartProvider");

const state::Family<QString, state::FutureProvider<QList<AdminEventStat>>>
    adminEventsStatsProvider = state::futureFamily<QList<AdminEventStat>, QString>(
        "adminEventsStatsProvider",
        [](state::Ref& ref, QString range) -> QCoro::Task<QList<AdminEventStat>> {
            AdminEventsRepository repository(ref.read(apiClientProvider));
            // A failed or long unanswered request marks the page's figures as
            // old from when it was sent, as the charts' do.
            state::Container* container = &ref.container();
            const QDateTime sentAt = now();
            const auto note = [container, sentAt](std::optional<QString> reason) {
                // The charts may not exist, or no longer, when the note is made, so this is asked
                // each time.
                if (container->exists(adminEventsChartProvider))
                    container->notifier(adminEventsChartProvider).noteOutage(sentAt, reason);
            };
            Timer noAnswer;
            noAnswer.setSingleShot(true);
            QObject::connect(&noAnswer, &Timer::timeout, &noAnswer, [note] { note(std::nullopt); });
            noAnswer.start(AdminEventsChartNotifier::kNoAnswerMs);
            std::exception_ptr failure;
            QList<AdminEventStat> stats;
            try {
                stats = co_await repository.stats(adminEventsRangeToFrom(range));
            } catch (...) {
                failure = std::current_exception();
            }
            // Reached on both paths because the exception was stored, so a finished request cannot
            // mark the figures afterwards.
            noAnswer.stop();
            if (failure) {
                if (events::isOutage(failure))
                    note(events::failureInWords(failure));
                // The caller must still see the failure; refetchStats looks for it through
                // hasError.
                std::rethrow_exception(failure);
            }
            co_return stats;
        },
        state::Lifetime::AutoDispose);

std::optional<QDateTime> adminEventsRangeToFrom(const QString& range) {
    // The suffix m has two meanings: "10m" and "30m" are minutes, while "1m" is a month of 30
    // days, 30 * 86,400 = 2,592,000 seconds.
    static const QList<QPair<QString, qint64>> lengths{
        {QStringLiteral("10m"), 600},    {QStringLiteral("30m"), 1'800},
        {QStringLiteral("1h"), 3'600},   {QStringLiteral("3h"), 10'800},
        {QStringLiteral("6h"), 21'600},  {QStringLiteral("24h"), 86'400},
        {QStringLiteral("1w"), 604'800}, {QStringLiteral("1m"), 2'592'000},
    };
    if (range == QLatin1String("all"))
        return std::nullopt;
    // A code that is not in the list falls back to 24 hours; only "all" has no start.
    qint64 seconds = 86'400;
    for (const auto& [code, length] : lengths) {
        if (code == range)
            seconds = length;
    }
    return QDateTime::fromMSecsSinceEpoch(nowMs() - seconds * 1000);
}

// A listed user appears by trimmed first name, or by email when that is blank. An unlisted id is
// cut to eight characters and an ellipsis, so "abcdef123456" becomes "abcdef12…"; ids of up to
// eight stay whole.
QString displayUserName(const QList<AdminUser>& users, const std::optional<QString>& userId) {
    if (!userId)
        return QStringLiteral("Everyone");
    for (const AdminUser& user : users) {
        if (user.id != *userId)
            continue;
        const QString first = user.firstName.trimmed();
        return first.isEmpty() ? user.email : first;
    }
    if (userId->size() <= 8)
        return *userId;
    return userId->left(8) + QChar(0x2026);
}

} // namespace qv::admin
