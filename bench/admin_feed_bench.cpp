// The administration console's live feed, expanded, at a sustained 50 events
// a second (the rate at which the feed would pause itself): merges of 12 or
// 13 events every 250 ms into a full list of 200, and a rate tick every
// second, for ten seconds of real time on the UI event loop. Reported:
//   ui_share_pct  the UI thread's processor time over the wall time (target
//                 under 15 % of a core);
//   p50_ms, p95_ms, max_ms  from the merge that brings an event in to the end
//                 of the first frame drawn after it (target p95 under 16 ms).
// The 250 ms batching before a merge is the feed's own rhythm and is not
// counted. "pointer_over_list" 1 holds the rows in place under the pointer; 0
// lets each merge push every shown row down (the most drawing).
#include "core/services/auth/auth_notifier.h"
#include "features/admin/admin_events_notifier.h"
#include "features/admin/admin_people.h"
#include "features/admin/events/live_feed_section.h"
#include "platform/state/providers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

using namespace qv::admin;

class QuietAuth : public qv::AuthNotifier {
public:
    qv::AuthState build(qv::state::Ref&) override { return qv::AuthState::signedOut(); }
};

// The feed's state set by the benchmark, with no service behind it.
class ScriptedFeed : public AdminEventsNotifier {
public:
    AdminEventsState build(qv::state::Ref&) override {
        return AdminEventsState{}.copyWith({.loading = false});
    }
};

class ScriptedPeople : public AdminPeople {
public:
    AdminPeopleState build(qv::state::Ref&) override {
        AdminPeopleState s;
        s.loading = false;
        for (int i = 0; i < 40; ++i)
            s.users.append(
                AdminUser::fromJson(qv::Json{{"id", std::to_string(i)},
                                             {"first_name", "Member" + std::to_string(i)},
                                             {"last_name", "Congregation"},
                                             {"email", "m@church.example"}}));
        return s;
    }
};

const qv::state::NotifierProvider<qv::AuthNotifier> quietAuth{
    "benchQuietAuth", qv::state::Lifetime::KeepAlive, [] { return std::make_unique<QuietAuth>(); }};
const qv::state::NotifierProvider<AdminEventsNotifier> scriptedFeed{
    "benchScriptedFeed", qv::state::Lifetime::KeepAlive,
    [] { return std::make_unique<ScriptedFeed>(); }};
const qv::state::NotifierProvider<AdminPeople> scriptedPeople{
    "benchScriptedPeople", qv::state::Lifetime::KeepAlive,
    [] { return std::make_unique<ScriptedPeople>(); }};

AdminEvent makeEvent(qint64 id) {
    AdminEvent e;
    e.id = id;
    e.createdAt = QDateTime::currentDateTime();
    e.userId = QString::number(id % 40);
    e.category = QStringLiteral("api_call");
    e.name = id % 3 ? QStringLiteral("roundtrip.detect-gemini")
                    : QStringLiteral("gemini.detect_scripture");
    e.provider = id % 3 ? std::nullopt : std::optional<QString>(QStringLiteral("gemini"));
    e.durationMs = 300 + id % 700;
    e.status = id % 13 == 0 ? QStringLiteral("error") : QStringLiteral("success");
    e.metadata = qv::Json{{"path", "/api/v1/detect-gemini"}};
    return e;
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Times the end of every frame: a window's update request is handled here,
// inside the filter, so the clock reads after its painting and flush.
class FrameClock : public QObject {
public:
    QElapsedTimer clock;
    std::optional<qint64> waitingSince; // ns of the last merge not yet drawn
    std::vector<double> latenciesMs;

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || inside_)
            return false;
        inside_ = true;
        QCoreApplication::sendEvent(receiver, event);
        inside_ = false;
        if (waitingSince) {
            latenciesMs.push_back((clock.nsecsElapsed() - *waitingSince) / 1e6);
            waitingSince.reset();
        }
        return true;
    }

private:
    bool inside_ = false;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_LiveFeedAt50PerSecond(benchmark::State& state) {
    const bool pointerOver = state.range(0) != 0;
    constexpr int kSeconds = 10;
    qv::state::Container container;
    container.overrideWith(qv::authNotifierProvider, quietAuth);
    container.overrideWith(adminEventsProvider, scriptedFeed);
    container.overrideWith(adminPeopleProvider, scriptedPeople);
    auto& feed = container.notifier(adminEventsProvider);
    qint64 nextId = 1;
    QList<AdminEvent> seed;
    for (; nextId <= 200; ++nextId)
        seed.prepend(makeEvent(nextId));
    feed.setState(feed.state().copyWith({.events = seed}));

    auto* section = new qv::admin::events::LiveFeedSection(container, true, [] {});
    section->resize(1100, 480);
    section->show();
    if (pointerOver) {
        // What the list does while the operator's pointer rests on it.
        QEvent enter(QEvent::Enter);
        for (QWidget* w : section->findChildren<QWidget*>(QStringLiteral("qt_scrollarea_viewport")))
            QCoreApplication::sendEvent(w, &enter);
    }
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();

    FrameClock frames;
    qApp->installEventFilter(&frames);
    for (auto _ : state) {
        QEventLoop loop;
        QTimer merge;
        int tick = 0;
        QObject::connect(&merge, &QTimer::timeout, &loop, [&] {
            const int count = tick++ % 2 ? 13 : 12; // 50 a second
            QList<AdminEvent> arrivals;
            for (int i = 0; i < count; ++i)
                arrivals.append(makeEvent(nextId++));
            frames.waitingSince = frames.clock.nsecsElapsed();
            feed.setState(feed.state().copyWith(
                {.events = AdminEventsNotifier::merged(arrivals, feed.state().events)}));
        });
        QTimer rate;
        QObject::connect(&rate, &QTimer::timeout, &loop, [&] {
            if (feed.state().eventsPerSecond != 50)
                feed.setState(feed.state().copyWith({.eventsPerSecond = 50}));
        });
        QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
        frames.clock.start();
        const double cpu0 = threadCpuMs();
        merge.start(AdminEventsNotifier::kFlushMs);
        rate.start(AdminEventsNotifier::kRateMs);
        loop.exec();
        const double cpuMs = threadCpuMs() - cpu0;
        const double wallMs = frames.clock.nsecsElapsed() / 1e6;
        state.counters["ui_share_pct"] = 100.0 * cpuMs / wallMs;
        state.counters["p50_ms"] = percentile(frames.latenciesMs, 0.50);
        state.counters["p95_ms"] = percentile(frames.latenciesMs, 0.95);
        state.counters["max_ms"] = percentile(frames.latenciesMs, 1.0);
        state.counters["merges_drawn"] = double(frames.latenciesMs.size());
        state.counters["pointer_over_list"] = pointerOver ? 1 : 0;
    }
    qApp->removeEventFilter(&frames);
    delete section;
}
BENCHMARK(BM_LiveFeedAt50PerSecond)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
