#pragma once

#include "features/songs/song.h"

#include <QString>
#include <optional>
#include <vector>

namespace qv::songs {

// The text of the chunk at ordinal, counting the chunks of every section in
// order with linesPerChunk lines each; none beyond the last chunk.
std::optional<QString> songChunkText(const std::vector<SongSection>& sections, int linesPerChunk,
                                     int ordinal);

} // namespace qv::songs
