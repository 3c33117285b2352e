// A whole service of the live path (tests/e2e/soak_service.h) at full length,
// two hours of sermon sped up twelve times (QV_SOAK_MINUTES and QV_SOAK_SPEED
// change both): the figures of every five minutes, and as counters the ones
// the limits are about. Run it with scripts/soak.sh.
#include "e2e/soak_service.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace qv::test;

class BenchSoak final : public SoakService {
public:
    using SoakService::runService;
    void TestBody() override {}
};

void BM_SoakService(benchmark::State& state) {
    SoakPlan plan;
    if (const int minutes = qEnvironmentVariableIntValue("QV_SOAK_MINUTES"); minutes > 0)
        plan.sermonMinutes = minutes;
    bool ok = false;
    if (const double speed = qEnvironmentVariable("QV_SOAK_SPEED").toDouble(&ok); ok && speed > 0)
        plan.speed = speed;
    SoakReport report;
    for (auto _ : state) {
        BenchSoak soak;
        report = soak.runService(plan);
    }
    std::fputs(qPrintable(report.table()), stdout);
    if (report.steps.size() < 2) {
        state.SkipWithError("fewer than two five-minute steps");
        return;
    }
    const SoakStep& first = report.steps.front();
    const SoakStep& last = report.steps.back();
    double loopP99 = 0;
    for (const SoakStep& s : report.steps)
        loopP99 = std::max(loopP99, s.loopP99Ms);
    // Limits: < 60 MB, <= 1.5, <= 1.5, < 50 ms, 0, < 25 ms.
    state.counters["rssGrowthMb"] = last.residentMb - first.residentMb;
    state.counters["cpuPerLineEndVsStart"] = last.cpuMsPerLine / first.cpuMsPerLine;
    state.counters["finalToPreviewEndVsStart"] = last.finalToPreviewMs / first.finalToPreviewMs;
    state.counters["loopP99MaxMs"] = loopP99;
    state.counters["linesNotStoredOnce"] =
        double(report.missing.size() + report.duplicated.size() + report.unexpected.size());
    state.counters["finalToCastFrameEndMs"] = last.finalToCastFrameMs;
    // No limit: how much of the resident growth the program's heap holds.
    state.counters["heapGrowthMb"] = last.heapInUseMb - first.heapInUseMb;
}
BENCHMARK(BM_SoakService)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
