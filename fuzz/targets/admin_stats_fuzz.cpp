// The admin pages' statistics replies: event counts, time series and
// detection latency, read and turned into the cards, charts and rows shown.

#include "base/json/json.h"
#include "features/admin/admin_event.h"
#include "features/admin/events/chart_models.h"
#include "features/admin/events/event_text.h"
#include "features/admin/events/stat_cards.h"
#include "fuzz_input.h"

using namespace qv;
using namespace qv::admin;
using namespace qv::admin::events;

// One parsed reply is offered to four readers in turn, whatever its shape. Each has its own
// expectOnlyErrors, so a qv::Error from one reader ends only that block and the next still runs.
// Input that does not parse as JSON stops before any of them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto reply = tryParseJson(fuzz::bytesOf(data, size));
    if (!reply)
        return 0;
    fuzz::expectOnlyErrors([&] {
        const QList<AdminEventStat> stats = parseStatList(*reply);
        (void)statCards(stats, QStringLiteral("24h"));
        for (const AdminEventStat& stat : distributionStats(stats)) {
            const DistributionRowModel row = distributionRow(stat, 2000);
            // The range is tested as a negated "inside" check so that NaN traps too: every
            // comparison with NaN is false, and testing for below 0 or above 1 would let it pass.
            // The trap is no exception, so expectOnlyErrors cannot swallow it.
            if (!(row.fraction >= 0 && row.fraction <= 1))
                __builtin_trap();
        }
    });
    // The same series is charted twice, as raw volumes and as failure rates, with the same deploy
    // markers.
    fuzz::expectOnlyErrors([&] {
        const AdminEventTimeseries series = AdminEventTimeseries::fromJson(*reply);
        (void)multiLineChart(series.series, {}, series.deployMarkers, volumeValue,
                             QStringLiteral("calls"));
        (void)multiLineChart(failureRateSeries(series.series), {}, series.deployMarkers,
                             failureRateValue, QStringLiteral("%"));
        (void)overheadModel(series);
    });
    fuzz::expectOnlyErrors([&] {
        const DetectLatencyData latency = DetectLatencyData::fromJson(*reply);
        (void)detectLatencyChart(latency, {});
        (void)detectLatencyKpis(latency.kpis);
    });
    fuzz::expectOnlyErrors([&] {
        for (const AdminEvent& event : parseEventList(*reply)) {
            (void)eventAsJson(event);
            (void)eventSummary(event);
            (void)metadataText(event);
            (void)eventLogLine(event);
        }
    });
    return 0;
}
