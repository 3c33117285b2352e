// Replies of the detection service: their records, the merge into the list the
// panel shows, the upload reductions, and every text the panel makes of them.

#include "base/json/json.h"
#include "features/transcription/detection_records.h"
#include "features/transcription_panels/detection_texts.h"
#include "fuzz_input.h"

#include <QDateTime>

using namespace qv;
using namespace qv::transcription;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto reply = tryParseJson(fuzz::bytesOf(data, size));
    if (!reply)
        return 0;
    fuzz::expectOnlyErrors([&] {
        const std::vector<Json> records = recordsOfReply(*reply);
        for (const Json& record : records) {
            (void)referenceOf(record);
            (void)confidenceOf(record);
            (void)referenceKey(record);
        }
        // Applied twice: the second time every record meets its own reference.
        const QString at = localTimestamp(1'700'000'000'000);
        const DetectionList once = applyDetections({}, records, at);
        const DetectionList twice = applyDetections(once, records, at);
        if (twice.size() != once.size())
            __builtin_trap();
        (void)uploadReductions(matchesOfReply(*reply));
        for (const Json& record : twice) {
            const auto fields = transcription_panels::DetectionFields::read(record);
            (void)fields.referenceLabel();
            (void)transcription_panels::isVisibleDetection(record, 0.5);
            (void)transcription_panels::autoFiredAt(record);
            (void)transcription_panels::formatTriggerText(record);
        }
        (void)transcription_panels::formatDetectionsForCopy(
            twice, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
    });
    return 0;
}
