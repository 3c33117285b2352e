/*
 * Defines three separate holders of a chunk reference, for the highlight, the preview and the live
 * side, each of which empties itself when the selected song changes.
 */
#include "features/songs/song_chunk_providers.h"

#include "features/songs/song_selection.h"

namespace qv::songs {

std::optional<SongChunkRef> SongChunkHolder::build(state::Ref& ref) {
    ref.listen(selectedSongIdProvider,
               [this](const std::optional<qint64>& previous, const std::optional<qint64>& next) {
                   // Setting the state only when a chunk is held avoids a needless change on an
                   // empty holder.
                   if (previous != next && state())
                       setState(std::nullopt);
               });
    return std::nullopt;
}

const state::NotifierProvider<SongChunkHolder>
    selectedSongChunkProvider("selectedSongChunkProvider");
const state::NotifierProvider<SongChunkHolder> previewSongChunkProvider("previewSongChunkProvider");
const state::NotifierProvider<SongChunkHolder> liveSongChunkProvider("liveSongChunkProvider");

} // namespace qv::songs
