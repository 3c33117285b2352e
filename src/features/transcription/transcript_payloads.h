#pragma once

#include "base/json/json.h"

#include <QString>
#include <optional>
#include <vector>

namespace qv::transcription {

// A scripture detection attached to an uploaded transcript line.
struct TranscriptDetectionPayload {
    QString book;
    int chapter = 0;
    int verseStart = 0;
    // Left out of the upload when absent.
    std::optional<int> verseEnd;
    double confidence = 0;
    bool verified = false;

    bool operator==(const TranscriptDetectionPayload&) const = default;
    Json toJson() const;
    // As toJson writes it; nothing for anything else.
    static std::optional<TranscriptDetectionPayload> fromJson(const Json& json);
};

// One final transcript line of a session as it is uploaded.
struct TranscriptChunkPayload {
    // The line's number within the session, from 0.
    int clientIdx = 0;
    QString content;
    // Seconds of audio from the start of the speech-to-text stream.
    double startTime = 0;
    double endTime = 0;
    // The line's position in the session; always equals clientIdx.
    int sequenceOrder = 0;
    std::vector<TranscriptDetectionPayload> detections;

    bool operator==(const TranscriptChunkPayload&) const = default;
    Json toJson() const;
    // As toJson writes it (a line kept on this computer); nothing for anything
    // else. Detections that cannot be read are left out.
    static std::optional<TranscriptChunkPayload> fromJson(const Json& json);
};

} // namespace qv::transcription
