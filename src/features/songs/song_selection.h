#pragma once

// The song chosen in the songs panel, the source filter of its list, the list
// and the chosen song with its sections. All live for the run.

#include "features/songs/song.h"
#include "platform/state/providers.h"

#include <optional>
#include <vector>

namespace qv::songs {

extern const state::StateProvider<std::optional<qint64>> selectedSongIdProvider;
// None lists every source.
extern const state::StateProvider<std::optional<SongSource>> selectedSongSourceFilterProvider;
// The library list under the filter; invalidated after every successful import.
extern const state::FutureProvider<std::vector<SongListEntry>> browseSongsProvider;
// None while no song is selected (or the selected one no longer exists).
extern const state::FutureProvider<std::optional<SongWithSections>> selectedSongDetailProvider;

} // namespace qv::songs
