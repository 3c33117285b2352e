/*
 * Turns transcript lines and their detections into JSON and back. The same shape serves the upload
 * and the copy kept on this computer, so a key changed in a toJson must change in its fromJson
 * too, or kept lines are dropped at the next launch. Reading is strict about a line's own fields
 * and lenient about its detections.
 */
#include "features/transcription/transcript_payloads.h"

namespace qv::transcription {

Json TranscriptDetectionPayload::toJson() const {
    Json json = Json::object();
    json["book"] = toStd(book);
    json["chapter"] = chapter;
    json["verse_start"] = verseStart;
    // A single verse has no end; the key is then missing rather than null, which fromJson reads
    // back as absent.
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

namespace {

// Bounds whole numbers on both sides of zero. One billion is below the int maximum of
// 2,147,483,647, so the narrowing cast in wholeOf cannot overflow.
constexpr qint64 kMaxIndex = 1'000'000'000;

// Nothing when the key is missing or its value is not a whole number in range; callers decide
// whether that spoils the record.
std::optional<int> wholeOf(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    const std::optional<qint64> value = jsonWhole(*found, -kMaxIndex, kMaxIndex);
    if (!value)
        return std::nullopt;
    return int(*value);
}

} // namespace

std::optional<TranscriptDetectionPayload> TranscriptDetectionPayload::fromJson(const Json& json) {
    if (!json.is_object())
        return std::nullopt;
    const auto book = jsonString(json, "book");
    const auto chapter = wholeOf(json, "chapter");
    const auto verseStart = wholeOf(json, "verse_start");
    const auto confidence = jsonNumber(json, "confidence");
    const auto verified = json.find("verified");
    if (!book || !chapter || !verseStart || !confidence || verified == json.end() ||
        !verified->is_boolean())
        return std::nullopt;
    TranscriptDetectionPayload detection;
    detection.book = *book;
    detection.chapter = *chapter;
    detection.verseStart = *verseStart;
    // Not among the required fields: a missing or unreadable end costs only the end, not the
    // detection.
    detection.verseEnd = wholeOf(json, "verse_end");
    detection.confidence = *confidence;
    detection.verified = verified->get<bool>();
    return detection;
}

std::optional<TranscriptChunkPayload> TranscriptChunkPayload::fromJson(const Json& json) {
    if (!json.is_object())
        return std::nullopt;
    const auto index = wholeOf(json, "client_idx");
    const auto content = jsonString(json, "content");
    const auto start = jsonNumber(json, "start_time");
    const auto end = jsonNumber(json, "end_time");
    const auto order = wholeOf(json, "sequence_order");
    // Lines are numbered from 0, so a negative index marks a record that recordChunk cannot have
    // made.
    if (!index || *index < 0 || !content || !start || !end || !order)
        return std::nullopt;
    TranscriptChunkPayload line;
    line.clientIdx = *index;
    line.content = *content;
    line.startTime = *start;
    line.endTime = *end;
    line.sequenceOrder = *order;
    // A missing or non-array list leaves the line without detections. A broken entry is skipped by
    // itself: of three with one unreadable, two are kept in their order.
    if (const auto detections = json.find("detections");
        detections != json.end() && detections->is_array())
        for (const Json& item : *detections)
            if (auto detection = TranscriptDetectionPayload::fromJson(item))
                line.detections.push_back(std::move(*detection));
    return line;
}

} // namespace qv::transcription
