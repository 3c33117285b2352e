#pragma once

#include <QString>

namespace qv::transcription {

// One transcript update of the live session, interim or final alike, as the
// speech-to-text service sent it. Never empty: empty updates are dropped
// before they are broadcast.
struct TranscriptChunk {
    QString text;

    bool operator==(const TranscriptChunk&) const = default;
};

} // namespace qv::transcription
