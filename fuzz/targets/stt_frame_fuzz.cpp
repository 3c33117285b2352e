// Result frames of the speech-to-text service as they arrive on the socket.

#include "features/transcription/stt_protocol.h"
#include "fuzz_input.h"

#include <cmath>

using namespace qv;
using namespace qv::transcription;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    fuzz::expectOnlyErrors([&] {
        const auto result = parseSttFrame(text);
        if (!result)
            return;
        // An end is only given with its start, and both are numbers.
        if (result->end && !result->start)
            __builtin_trap();
        if ((result->start && std::isnan(*result->start)) ||
            (result->end && std::isnan(*result->end)))
            __builtin_trap();
    });
    return 0;
}
