/*
 * Keeps the admin event list current by turning one fetched seed and a stream of channel messages
 * into successive states. Each build makes its own Feed, shared by coroutines, timers and
 * callbacks; its live flag tells work that resumes late to stop before it touches the notifier.
 * Messages gather in the feed's pending list, and a timer merges them into the state in one go; a
 * second timer turns the count of arrivals into a rate and freezes the list when it is too high. A
 * lost channel is dated in the state, and its return starts a fetch that uses the same merge.
 */
#include "features/admin/admin_events_notifier.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/signed_in_session.h"
#include "core/services/realtime/realtime_client_provider.h"
#include "core/services/realtime/reverb_client.h"
#include "features/admin/admin_events_chart.h"
#include "features/admin/admin_events_repository.h"
#include "features/admin/events/events_format.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>

namespace qv::admin {

namespace {

// Who the feed runs for: the account and whether it is staff.
struct Viewer {
    QString id;
    bool admin = false;
    bool operator==(const Viewer&) const = default;
};

// Gives an empty id when nobody is signed in, which build takes as the sign to start nothing. Only
// the id and the staff flag are kept, so two sign-in states that differ elsewhere give equal
// viewers.
Viewer viewerOf(const AuthState& auth) {
    if (!auth.isAuthenticated() || !auth.user)
        return {};
    return {auth.user->id, auth.user->isAdmin};
}

} // namespace

// What one build runs: its timers and the channel listener live on context,
// so dropping the feed stops them all.
struct AdminEventsNotifier::Feed {
    // Cleared on disposal and by the notifier's destructor. Coroutines hold the feed by shared
    // pointer and can outlive both, so they test this after a wait.
    bool live = true;
    Viewer viewer;
    QList<AdminEvent> pending;
    // Counts parsed arrivals, also those dropped while the list is frozen, so the rate stays true
    // during a pause.
    int receivedThisSecond = 0;
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    std::shared_ptr<RealtimeStream> stream;
};

// An unset field keeps its present value, and a clear flag wins over a value given with it. The
// flags are needed because an empty optional already means no change.
AdminEventsState AdminEventsState::copyWith(Changes changes) const {
    AdminEventsState next = *this;
    if (changes.events)
        next.events = std::move(*changes.events);
    if (changes.loading)
        next.loading = *changes.loading;
    if (changes.clearError)
        next.error.reset();
    else if (changes.error)
        next.error = changes.error;
    if (changes.eventsPerSecond)
        next.eventsPerSecond = *changes.eventsPerSecond;
    if (changes.paused)
        next.paused = *changes.paused;
    if (changes.clearDisconnectedSince)
        next.disconnectedSince.reset();
    else if (changes.disconnectedSince)
        next.disconnectedSince = changes.disconnectedSince;
    next.filter = AdminEventsFilter{};
    return next;
}

namespace {

// The feed's own requests and its channel mark the page's figures as old too
// (admin_events_chart.h), from when the failing request was sent or the
// channel was lost.
void noteFeedOutage(state::Container& container, const QDateTime& since,
                    std::optional<QString> reason) {
    if (container.exists(adminEventsChartProvider))
        container.notifier(adminEventsChartProvider).noteOutage(since, std::move(reason));
}

} // namespace

AdminEventsNotifier::~AdminEventsNotifier() {
    if (feed_)
        feed_->live = false;
}

AdminEventsState AdminEventsNotifier::build(state::Ref& ref) {
    bindToSignedInSession(ref);
    const Viewer viewer = ref.watch(state::select(authNotifierProvider, viewerOf));
    auto feed = std::make_shared<Feed>();
    feed->viewer = viewer;
    feed_ = feed;
    // The callback holds the feed itself, not feed_, which a later build may already have pointed
    // at a new one. live goes first, so that a coroutine resuming afterwards stops before it uses
    // the emptied context.
    ref.onDispose([feed] {
        feed->live = false;
        feed->stream.reset();
        feed->context.reset();
    });
    if (viewer.id.isEmpty())
        return AdminEventsState{}.copyWith({.loading = false});
    // Started once the build has returned: a build replaced at once (a new
    // session's, before its sign-in state is known) costs no request.
    QMetaObject::invokeMethod(
        qApp,
        [this, feed] {
            if (feed->live)
                spawn(_init(feed));
        },
        Qt::QueuedConnection);
    return AdminEventsState{};
}

// Seeds first, then listens, then starts the timers. A failed seed does not stop the rest, so the
// channel can still fill an empty list.
QCoro::Task<> AdminEventsNotifier::_init(std::shared_ptr<Feed> feed) {
    co_await _loadSeed(feed);
    // Disposal during the wait has reset context to null, and the timers below need it as their
    // parent.
    if (!feed->live)
        co_return;
    co_await _subscribe(feed);
    if (!feed->live)
        co_return;
    auto* flushTimer = new Timer(feed->context.get());
    // The callback takes a raw pointer because the feed owns the context, which owns the timer: a
    // shared pointer here would close a cycle. The pointer holds for as long as the timer exists.
    QObject::connect(flushTimer, &Timer::timeout, feed->context.get(),
                     [this, raw = feed.get()] { _flush(*raw); });
    flushTimer->start(kFlushMs);
    auto* rateTimer = new Timer(feed->context.get());
    QObject::connect(rateTimer, &Timer::timeout, feed->context.get(),
                     [this, raw = feed.get()] { _rateTick(*raw); });
    rateTimer->start(kRateMs);
}

QCoro::Task<> AdminEventsNotifier::_loadSeed(std::shared_ptr<Feed> feed) {
    std::optional<QList<AdminEvent>> events;
    QString failure;
    // Taken before the request, since an outage is dated from when the failing request was sent,
    // not from when it gave up.
    const QDateTime sentAt = now();
    try {
        AdminEventsRepository repository(ref().read(apiClientProvider));
        events = co_await repository.list();
    } catch (...) {
        failure = describeException(std::current_exception());
        if (feed->live && events::isOutage(std::current_exception()))
            noteFeedOutage(ref().container(), sentAt,
                           events::failureInWords(std::current_exception()));
    }
    if (!feed->live)
        co_return;
    if (events)
        setState(
            state().copyWith({.events = std::move(*events), .loading = false, .clearError = true}));
    else
        setState(state().copyWith({.loading = false, .error = failure}));
}

QCoro::Task<> AdminEventsNotifier::_subscribe(std::shared_ptr<Feed> feed) {
    // The service must refuse the channel to others too; this only keeps a
    // non-staff screen from asking.
    if (!feed->viewer.admin)
        co_return;
    try {
        std::shared_ptr<ReverbClient> client =
            co_await state::future(ref().container(), realtimeClientProvider);
        if (!feed->live)
            co_return;
        const QString channel = QString::fromLatin1(kChannel);
        feed->stream = client->subscribe(channel);
        feed->stream->listen(feed->context.get(),
                             [this, raw = feed.get()](const RealtimeEvent& event) {
                                 _onRealtime(*raw, event.data);
                             });
        // The client tells of every connection, drop and confirmed channel;
        // it goes before the feed's context only by closing, which ends the
        // connection too.
        QObject::connect(client.get(), &ReverbClient::changed, feed->context.get(),
                         [this, weak = std::weak_ptr<Feed>(feed), raw = client.get(), channel] {
                             if (auto f = weak.lock(); f && f->live)
                                 _onConnection(f, raw->isSubscribed(channel),
                                               raw->socketId().has_value());
                         });
        // Already waiting to connect again (the connection is shared).
        if (!client->socketId() && client->reconnectAttempts() > 0)
            _onConnection(feed, false, false);
    } catch (...) {
        if (feed->live)
            debugPrint(QStringLiteral("AdminEvents: subscribe failed: ") +
                       describeException(std::current_exception()));
    }
}

void AdminEventsNotifier::_onRealtime(Feed& feed, const Json& data) {
    // A message without an event object is ignored, and one that does not parse is only logged;
    // neither counts toward the rate.
    const Json* payload = jsonObject(data, "event");
    if (!payload)
        return;
    std::optional<AdminEvent> event;
    try {
        event = AdminEvent::fromJson(*payload);
    } catch (...) {
        debugPrint(QStringLiteral("AdminEvents: parse failed: ") +
                   describeException(std::current_exception()));
        return;
    }
    ++feed.receivedThisSecond;
    if (!state().paused)
        feed.pending.append(std::move(*event));
}

// The same condition may be reported more than once, so disconnectedSince serves as the memory:
// only the first report of a loss dates it, and only the first confirmation after it starts a
// fetch.
void AdminEventsNotifier::_onConnection(const std::shared_ptr<Feed>& feed, bool subscribed,
                                        bool connected) {
    if (subscribed) {
        // Back after a loss: what was made meanwhile never came on the channel.
        if (state().disconnectedSince) {
            setState(state().copyWith({.clearDisconnectedSince = true}));
            spawn(_catchUp(feed));
        }
        return;
    }
    // Connected and not yet confirmed is the way back, not a loss.
    if (!connected && !state().disconnectedSince) {
        const QDateTime lost = now();
        setState(state().copyWith({.disconnectedSince = lost}));
        noteFeedOutage(ref().container(), lost,
                       QStringLiteral("the live connection to the service was lost"));
    }
}

QCoro::Task<> AdminEventsNotifier::_catchUp(std::shared_ptr<Feed> feed) {
    std::optional<QList<AdminEvent>> newest;
    const QDateTime sentAt = now();
    try {
        AdminEventsRepository repository(ref().read(apiClientProvider));
        newest = co_await repository.list();
    } catch (...) {
        if (feed->live) {
            debugPrint(QStringLiteral("AdminEvents: catch-up failed: ") +
                       describeException(std::current_exception()));
            if (events::isOutage(std::current_exception()))
                noteFeedOutage(ref().container(), sentAt,
                               events::failureInWords(std::current_exception()));
        }
    }
    // A frozen list stays frozen: what came meanwhile is dropped as arrivals are.
    if (!feed->live || !newest || state().paused)
        co_return;
    // Read after the wait, because flushes may have changed the list meanwhile. With 5 and 4
    // shown, 7 pending and 7, 6, 5 fetched, only 6 is merged now; 7 follows with the next flush.
    QSet<qint64> known;
    for (const AdminEvent& e : state().events)
        known.insert(e.id);
    for (const AdminEvent& e : feed->pending)
        known.insert(e.id);
    QList<AdminEvent> missed;
    for (AdminEvent& e : *newest)
        if (!known.contains(e.id))
            missed.append(std::move(e));
    if (!missed.isEmpty())
        setState(state().copyWith({.events = merged(std::move(missed), state().events)}));
}

QList<AdminEvent> AdminEventsNotifier::merged(QList<AdminEvent> arrivals,
                                              const QList<AdminEvent>& events) {
    // The arrivals stand first and the sort is stable, so of two copies with one id unique keeps
    // the arrival. Arrivals 7, 9 and a list of 8, 7 give 9, 8, 7. Sorting has to come before
    // unique, which drops only neighbours, and before the cap, which cuts off the lowest ids.
    arrivals.append(events);
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const AdminEvent& a, const AdminEvent& b) { return a.id > b.id; });
    // An event fetched after a reconnect can still arrive on the channel.
    arrivals.erase(
        std::unique(arrivals.begin(), arrivals.end(),
                    [](const AdminEvent& a, const AdminEvent& b) { return a.id == b.id; }),
        arrivals.end());
    if (arrivals.size() > kMaxEvents)
        arrivals.resize(kMaxEvents);
    return arrivals;
}

void AdminEventsNotifier::_flush(Feed& feed) {
    if (feed.pending.isEmpty())
        return;
    // Emptied before the state is set, so anything that runs in answer to the change finds no
    // batch to merge twice.
    QList<AdminEvent> arrivals = std::exchange(feed.pending, {});
    setState(state().copyWith({.events = merged(std::move(arrivals), state().events)}));
}

void AdminEventsNotifier::_rateTick(Feed& feed) {
    const int rate = std::exchange(feed.receivedThisSecond, 0);
    const AdminEventsState& current = state();
    // At 50 or more in one tick the list freezes. It does not thaw here: at a later rate of 10,
    // pause is false, but current.paused keeps the state frozen until resumeLive.
    const bool pause = rate >= kPauseRate && !current.paused;
    if (rate == current.eventsPerSecond && pause == current.paused)
        return;
    setState(current.copyWith({.eventsPerSecond = rate, .paused = pause || current.paused}));
}

void AdminEventsNotifier::resumeLive() {
    setState(state().copyWith({.paused = false}));
}

const state::NotifierProvider<AdminEventsNotifier> adminEventsProvider("adminEventsProvider");

} // namespace qv::admin
