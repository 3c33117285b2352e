// Staging a verse to live and stepping through a long chapter, with listeners
// attached as the live outputs and follow mode attach them.
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "features/verses/verses_controller.h"
#include "platform/state/providers.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qv::verses;

// The last passage is remembered in memory, so the controller alone is measured
// (each step also rewrites the device preferences in production).
const qv::state::Provider<std::shared_ptr<qv::Preferences>> memoryPreferences(
    "preferencesProvider", [](qv::state::Ref&) -> std::shared_ptr<qv::Preferences> {
        return std::make_shared<qv::MemoryPreferences>();
    });

// Psalm 119 has 176 verses: the longest chapter.
void loadLongChapter(qv::state::Container& container) {
    // The override goes in before the controller is first obtained, so whatever the controller
    // resolves through preferencesProvider is already the in-memory store.
    container.overrideWith(qv::preferencesProvider, memoryPreferences);
    VersesController& controller = container.notifier(versesControllerProvider);
    // This is a copy: the chapter is filled in here and handed back whole by one setState, instead
    // of one state change per verse. The benchmarks attach their listeners afterwards, so loading
    // adds nothing to their call counts.
    VersesState s = container.read(versesControllerProvider);
    s.loadedBook = QStringLiteral("Psalms");
    s.loadedChapter = 119;
    s.loadedVersion = QStringLiteral("KJV");
    for (int v = 1; v <= 176; ++v)
        s.verses.append(VerseEntry{v, QStringLiteral("Blessed [are] the undefiled in the way, who "
                                                     "walk in the law of the LORD. %1")
                                          .arg(v)});
    controller.setState(s);
}

// The callbacks keep a reference to calls, so the counter must outlive the returned subscriptions.
// Both benchmarks declare it, and the container, before them.
std::vector<qv::state::Subscription> attachListeners(qv::state::Container& container, int n,
                                                     std::int64_t& calls) {
    std::vector<qv::state::Subscription> subs;
    // All n listeners add to the same counter, so a change of liveVerse that reaches 4 listeners
    // counts as 4 calls.
    for (int i = 0; i < n; ++i)
        subs.push_back(
            container.listen(qv::state::select(versesControllerProvider,
                                               [](const VersesState& s) { return s.liveVerse; }),
                             [&calls](const VerseRefPtr&) { ++calls; }));
    return subs;
}

void BM_StageVerseToLive(benchmark::State& st) {
    qv::state::Container container;
    loadLongChapter(container);
    std::int64_t calls = 0;
    auto subs = attachListeners(container, int(st.range(0)), calls);
    VersesController& controller = container.notifier(versesControllerProvider);
    int verse = 1;
    for (auto _ : st) {
        controller.sendToLive(verse);
        // Wraps within 1 to 176: 175 gives 176, and 176 gives 1. Two iterations in a row therefore
        // never stage the same verse.
        verse = verse % 176 + 1;
    }
    st.SetItemsProcessed(st.iterations());
    // A total over the whole run, not a figure per iteration, so it grows with the iteration
    // count.
    st.counters["listener_calls"] = double(calls);
}
BENCHMARK(BM_StageVerseToLive)->Arg(0)->Arg(4)->Arg(32);

void BM_StepThroughChapter(benchmark::State& st) {
    qv::state::Container container;
    loadLongChapter(container);
    std::int64_t calls = 0;
    auto subs = attachListeners(container, int(st.range(0)), calls);
    VersesController& controller = container.notifier(versesControllerProvider);
    for (auto _ : st) {
        // Every pass restarts at verse 1. This call and the 175 steps after it make the 176 items
        // per iteration reported below, which keeps the rate per verse comparable with
        // BM_StageVerseToLive.
        controller.sendToLive(1);
        for (int i = 1; i < 176; ++i)
            controller.selectAdjacent(1);
    }
    st.SetItemsProcessed(st.iterations() * 176);
    st.counters["listener_calls"] = double(calls);
}
BENCHMARK(BM_StepThroughChapter)->Arg(0)->Arg(4)->Arg(32);

} // namespace
