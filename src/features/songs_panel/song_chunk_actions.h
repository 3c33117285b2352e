#pragma once

// What a tap, a double tap and the arrow keys of the sections column do with
// a song chunk, and the items the column lists.

#include "features/songs/song.h"
#include "features/songs/song_chunk_providers.h"

#include <QString>
#include <optional>
#include <vector>

namespace qv::state {
class Container;
}

namespace qv::songs_panel {

// A section label (ordinal -1) or one chunk of the song.
struct SectionItem {
    bool header = false;
    QString text;
    int ordinal = -1;

    bool operator==(const SectionItem&) const = default;
};

// Per section in order: its label when it has one, then its chunks numbered
// across the whole song.
std::vector<SectionItem> songSectionItems(const std::vector<songs::SongSection>& sections,
                                          int chunkLines);
int chunkCount(const std::vector<SectionItem>& items);

// Highlighted and in preview (verses taken off preview first).
void previewSongChunk(state::Container& container, songs::SongChunkRef chunk);
// Highlighted, in preview and on air.
void sendSongChunkLive(state::Container& container, songs::SongChunkRef chunk);
// The arrow keys' order: highlight, clear both sides, then preview and live.
void stepSongChunkLive(state::Container& container, songs::SongChunkRef chunk);

// Down goes to current + 1 (the first chunk from none), Up to current - 1
// (the last from none), kept within the song. Count must be above 0.
int arrowTarget(std::optional<int> current, int count, bool down);
// The live chunk's ordinal when it belongs to the song, else the highlighted one's.
std::optional<int> currentChunk(state::Container& container, qint64 songId);

} // namespace qv::songs_panel
