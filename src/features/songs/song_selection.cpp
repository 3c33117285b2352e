/*
 * Derives the songs panel's data from two plain selections: the filter drives the list query and
 * the chosen id drives the detail query. Both queries watch their selection, so a change to it
 * makes them run again. Both also get their rows from the shared repository, and nothing here
 * writes a selection.
 */
#include "features/songs/song_selection.h"

#include "features/songs/songs_repository.h"

namespace qv::songs {

const state::StateProvider<std::optional<qint64>> selectedSongIdProvider("selectedSongIdProvider",
                                                                         std::nullopt);

const state::StateProvider<std::optional<SongSource>>
    selectedSongSourceFilterProvider("selectedSongSourceFilterProvider", std::nullopt);

const state::FutureProvider<std::vector<SongListEntry>> browseSongsProvider(
    "browseSongsProvider", [](state::Ref& ref) -> QCoro::Task<std::vector<SongListEntry>> {
        const std::optional<SongSource> filter = ref.watch(selectedSongSourceFilterProvider);
        const auto repository = ref.watch(songsRepositoryProvider);
        auto songs = co_await repository->listSongs(filter);
        co_return songs;
    });

const state::FutureProvider<std::optional<SongWithSections>>
    selectedSongDetailProvider("selectedSongDetailProvider",
                               [](state::Ref& ref) -> QCoro::Task<std::optional<SongWithSections>> {
                                   // Both watches stand before the early return and the first
                                   // suspension, so the dependencies are registered even while no
                                   // song is selected.
                                   const std::optional<qint64> id =
                                       ref.watch(selectedSongIdProvider);
                                   const auto repository = ref.watch(songsRepositoryProvider);
                                   if (!id)
                                       co_return std::nullopt;
                                   auto detail = co_await repository->getSongWithSections(*id);
                                   co_return detail;
                               });

} // namespace qv::songs
