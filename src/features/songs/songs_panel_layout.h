#pragma once

// The songs panel's layout and the cut of song chunks, saved with the user's
// preference bundle under "songs" so that they follow the user to other
// devices.

#include "base/json/json.h"
#include "platform/state/providers.h"

#include <QString>

namespace qv::songs {

// Where a chunk sits on the live screen.
enum class SongChunkAlignment { top, middle, lowerThirds, fill };

// The stored code: the member's name.
QString songChunkAlignmentCode(SongChunkAlignment alignment);
// "top", "lowerThirds" and "fill" give those members; anything else middle.
SongChunkAlignment songChunkAlignmentFromCode(const QString& code);

struct SongsPanelLayout {
    static constexpr int kMinChunkLines = 1;
    static constexpr int kMaxChunkLines = 8;

    bool libraryExpanded = true;
    double libraryWidth = 280;
    // Share of the width right of the library column that the search column takes.
    double detectionsRatio = 0.5;
    int chunkLines = 2;
    SongChunkAlignment chunkAlignment = SongChunkAlignment::middle;

    bool operator==(const SongsPanelLayout&) const = default;

    // {"libraryExpanded", "libraryWidth", "detectionsRatio", "chunkLines",
    // "chunkAlignment"} in that order.
    Json toJson() const;
    // A missing key, or one holding a value of another type, keeps its default.
    static SongsPanelLayout fromJson(const Json& value);
};

class SongsPanelLayoutNotifier : public state::Notifier<SongsPanelLayout> {
public:
    // From the user signed in now; follows a change of user (not a new record
    // of the same user, such as the answer to a save), never saving a re-read.
    SongsPanelLayout build(state::Ref& ref) override;

    // Always saves.
    void toggleExpanded();
    // Each ignores a change too small to matter (0.5 px, 0.001) and values
    // that are not finite; the panel clamps.
    void setLibraryWidth(double width);
    void setDetectionsRatio(double ratio);
    // Clamped to 1..8.
    void setChunkLines(int lines);
    void setChunkAlignment(SongChunkAlignment alignment);

private:
    void save(SongsPanelLayout next);
};

extern const state::NotifierProvider<SongsPanelLayoutNotifier> songsPanelLayoutProvider;

} // namespace qv::songs
