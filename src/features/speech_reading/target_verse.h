#pragma once

#include <QString>
#include <optional>

namespace qv::speech_reading {

// A verse (or range) of one chapter, as the reading names it and as it
// compares what the screen shows.
struct TargetVerse {
    QString book;
    int chapter = 0;
    int verse = 0;
    // The last verse of a range.
    std::optional<int> verseEnd;

    // Book, chapter and verse joined by ":" (the key of auto-fire's suppression).
    QString key() const;

    bool operator==(const TargetVerse&) const = default;
};

} // namespace qv::speech_reading
