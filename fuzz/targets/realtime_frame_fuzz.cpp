// Text frames of the realtime connection: parsing, and the heartbeat figures a
// connection_established frame leads to.

#include "base/time/time_source.h"
#include "core/services/realtime/reverb_client.h"
#include "core/services/realtime/reverb_frame.h"
#include "fuzz_input.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto frame = parseReverbFrame(fuzz::bytesOf(data, size));
    if (!frame)
        return 0;
    (void)dumpJson(frame->data);
    const int timeoutMs = ReverbClient::announcedActivityTimeoutMs(frame->data, 30'000);
    if (timeoutMs < ReverbClient::kMinActivityTimeoutS * 1000 ||
        timeoutMs > ReverbClient::kMaxActivityTimeoutS * 1000)
        __builtin_trap();
    const int heartbeatMs = boundedIntervalMs(timeoutMs * 0.9, 1, 1'000'000);
    if (heartbeatMs <= 0)
        __builtin_trap();
    return 0;
}
