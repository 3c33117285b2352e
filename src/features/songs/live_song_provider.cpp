/*
 * Turns a chunk reference, which holds just a song id and an ordinal, into the text, title and
 * alignment to draw. The live and preview providers share one function and differ only in the
 * holder they watch. Everything is read through watch, so a change of chunk, song detail or layout
 * leads to a new result.
 */
#include "features/songs/live_song_provider.h"

#include "features/songs/song_chunk_providers.h"
#include "features/songs/song_chunk_text.h"
#include "features/songs/song_selection.h"
#include "features/songs/songs_panel_layout.h"

namespace qv::songs {

namespace {

std::optional<display_settings::LiveSong>
songOfChunk(state::Ref& ref, const state::NotifierProvider<SongChunkHolder>& holder) {
    const std::optional<SongChunkRef> chunk = ref.watch(holder);
    if (!chunk)
        return std::nullopt;
    const auto& detail = ref.watch(selectedSongDetailProvider);
    // These tests must come before the double dereference below: the detail may have no value yet,
    // and a value may itself be empty.
    if (detail.isLoading() || detail.hasError() || !detail.hasValue() || !detail.value())
        return std::nullopt;
    const SongWithSections& song = *detail.value();
    // The chunk and the song detail come from separate providers and can disagree for a moment. A
    // song without an id never equals the chunk's id, so it gives none too.
    if (song.song.id != chunk->songId)
        return std::nullopt;
    const SongsPanelLayout& layout = ref.watch(songsPanelLayoutProvider);
    const std::optional<QString> text =
        songChunkText(song.sections, layout.chunkLines, chunk->ordinal);
    if (!text)
        return std::nullopt;
    return display_settings::LiveSong{*text, song.song.title,
                                      songChunkAlignmentCode(layout.chunkAlignment)};
}

std::optional<display_settings::LiveSong> liveSongOf(state::Ref& ref) {
    return songOfChunk(ref, liveSongChunkProvider);
}

std::optional<display_settings::LiveSong> previewSongOf(state::Ref& ref) {
    return songOfChunk(ref, previewSongChunkProvider);
}

} // namespace

const state::Provider<std::optional<display_settings::LiveSong>>
    liveSongProvider("liveSongProvider", &liveSongOf);
const state::Provider<std::optional<display_settings::LiveSong>>
    previewSongProvider("previewSongProvider", &previewSongOf);

} // namespace qv::songs
