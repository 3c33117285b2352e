// Cost of the administration console's live work on the UI loop: one merge of
// the live feed (at the pause rate, a quarter second brings 13 events into a
// full list of 200), reading the seed reply of 200 events, and the people
// search over a large account list on every applied keystroke. Each must stay
// far below a displayed frame (16 ms); the targets are a merge under 250 µs,
// the seed under 5 ms and a search of 5,000 accounts under 5 ms.
#include "features/admin/admin_event.h"
#include "features/admin/admin_events_notifier.h"
#include "features/admin/admin_people.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qv::admin;

qv::Json eventJson(qint64 id) {
    return qv::Json{{"id", id},
                    {"created_at", "2026-03-01T09:30:00.123Z"},
                    {"user_id", std::to_string(id % 40)},
                    {"session_id", nullptr},
                    {"category", "api_call"},
                    {"name", "roundtrip.detect-gemini"},
                    {"provider", nullptr},
                    {"model", nullptr},
                    {"duration_ms", 300 + id % 700},
                    {"status", id % 13 == 0 ? "error" : "success"},
                    {"user_agent", "QuorVantis/1.0"},
                    {"metadata", {{"path", "/api/v1/detect-gemini"}}}};
}

qv::Json seedReply(int count) {
    qv::Json events = qv::Json::array();
    for (int id = count; id >= 1; --id)
        events.push_back(eventJson(id));
    return qv::Json{{"events", events}};
}

void BM_FeedMerge(benchmark::State& state) {
    const QList<AdminEvent> current = parseEventList(seedReply(200));
    QList<AdminEvent> arrivals;
    for (int id = 201; id < 214; ++id)
        arrivals.append(AdminEvent::fromJson(eventJson(id)));
    for (auto _ : state) {
        QList<AdminEvent> merged = AdminEventsNotifier::merged(arrivals, current);
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_FeedMerge);

void BM_SeedParse(benchmark::State& state) {
    const qv::Json reply = seedReply(200);
    for (auto _ : state) {
        QList<AdminEvent> events = parseEventList(reply);
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_SeedParse);

void BM_PeopleSearch(benchmark::State& state) {
    AdminPeopleState people;
    people.loading = false;
    for (int i = 0; i < 5000; ++i)
        people.users.append(AdminUser::fromJson(
            qv::Json{{"id", i},
                     {"first_name", "Member" + std::to_string(i)},
                     {"last_name", "Congregation"},
                     {"email", "member" + std::to_string(i) + "@church.example"},
                     {"is_blocked", i % 17 == 0}}));
    people.query.search = QStringLiteral("  MEMBER12 ");
    people.query.filter = AdminFilter::active;
    for (auto _ : state) {
        QList<AdminUser> found = people.filtered();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PeopleSearch);

} // namespace
