// A "client-detection" frame from another device of the account, as the
// socket hands it over: the frame, its "detection" object taken as the
// subscriber takes it, and the list and texts the panel makes of it.

#include "core/services/realtime/reverb_frame.h"
#include "features/transcription/detection_records.h"
#include "features/transcription_panels/detection_texts.h"
#include "fuzz_input.h"

#include <QDateTime>

using namespace qv;
using namespace qv::transcription;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto frame = parseReverbFrame(fuzz::bytesOf(data, size));
    if (!frame)
        return 0;
    const Json* detection = jsonObject(frame->data, "detection");
    if (!detection)
        return 0;
    fuzz::expectOnlyErrors([&] {
        // The followed device's record goes first in the list, as it came.
        DetectionList list{*detection, Json{{"book", "John"}, {"chapter", 3}}};
        list = applyDetections(list, {*detection}, localTimestamp(0));
        for (const Json& record : list) {
            const auto fields = transcription_panels::DetectionFields::read(record);
            (void)fields.referenceLabel();
            (void)fields.sameVerse(QStringLiteral("John"), 3, 16);
            (void)transcription_panels::isVisibleDetection(record, 0.0);
            (void)transcription_panels::autoFiredAt(record);
            (void)transcription_panels::formatTriggerText(record);
            (void)referenceOf(record);
            (void)stringOf(record, "source");
        }
        (void)transcription_panels::visibleDetections(list, 0.0);
        (void)transcription_panels::formatDetectionsForCopy(list, std::nullopt);
        Json all = Json::array();
        for (const DetectionRecord& record : list)
            all.push_back(record.json());
        (void)dumpJson(all);
    });
    return 0;
}
