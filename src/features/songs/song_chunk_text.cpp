/*
 * Finds a chunk by its position across all sections, re-cutting each section until the ordinal
 * falls inside one.
 */
#include "features/songs/song_chunk_text.h"

#include "features/songs/lyric_chunks.h"

namespace qv::songs {

std::optional<QString> songChunkText(const std::vector<SongSection>& sections, int linesPerChunk,
                                     int ordinal) {
    if (ordinal < 0)
        return std::nullopt;
    // The ordinal of the current section's first chunk. With sections of 3 and 2 chunks, ordinal 4
    // passes the first, then 4 - 3 picks chunk 1 of the second.
    int first = 0;
    for (const auto& section : sections) {
        const QStringList chunks = chunkLyricLines(section.text, linesPerChunk);
        if (ordinal < first + chunks.size())
            return chunks.at(ordinal - first);
        first += int(chunks.size());
    }
    return std::nullopt;
}

} // namespace qv::songs
