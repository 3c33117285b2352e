#pragma once

#include "features/songs/song.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace qv::song_detection {

// One song recognised in the transcript.
struct SongMatchDisplay {
    // A library song; outside the library only a title, source manual and the
    // time it was heard (no id).
    songs::Song song;
    std::optional<QString> matchedLine;
    double confidence = 0;
    qint64 detectedAtMs = 0;
    bool inLibrary = false;
};

// Matches are shared and compared by identity: a dismissed card removes that
// very match, not another one that looks the same.
using SongMatch = std::shared_ptr<const SongMatchDisplay>;

struct SongsDetectionState {
    // Newest first, at most 20.
    std::vector<SongMatch> matches;
    bool cycleActive = false;

    bool operator==(const SongsDetectionState&) const = default;
};

// The badge of a card: the confidence in whole percent (halves away from
// zero) and "%".
QString confidencePercentText(double confidence);

} // namespace qv::song_detection
