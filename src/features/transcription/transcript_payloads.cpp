#include "features/transcription/transcript_payloads.h"

namespace qv::transcription {

Json TranscriptDetectionPayload::toJson() const {
    Json json = Json::object();
    json["book"] = toStd(book);
    json["chapter"] = chapter;
    json["verse_start"] = verseStart;
    if (verseEnd)
        json["verse_end"] = *verseEnd;
    json["confidence"] = confidence;
    json["verified"] = verified;
    return json;
}

Json TranscriptChunkPayload::toJson() const {
    Json json = Json::object();
    json["client_idx"] = clientIdx;
    json["content"] = toStd(content);
    json["start_time"] = startTime;
    json["end_time"] = endTime;
    json["sequence_order"] = sequenceOrder;
    Json list = Json::array();
    for (const auto& detection : detections)
        list.push_back(detection.toJson());
    json["detections"] = std::move(list);
    return json;
}

} // namespace qv::transcription
