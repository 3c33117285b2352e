#include "features/songs/song_chunk_providers.h"

namespace qv::songs {

const state::StateProvider<std::optional<SongChunkRef>>
    previewSongChunkProvider("previewSongChunkProvider", std::nullopt);
const state::StateProvider<std::optional<SongChunkRef>>
    liveSongChunkProvider("liveSongChunkProvider", std::nullopt);

} // namespace qv::songs
