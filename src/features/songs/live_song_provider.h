#pragma once

// The chunk on air as the screens draw it and following devices receive it.

#include "features/display_settings/live_song.h"
#include "platform/state/providers.h"

#include <optional>

namespace qv::songs {

// None while no chunk is live, while the selected song is loading or failed to
// load, when the live chunk belongs to another song, or when its ordinal lies
// beyond the song's last chunk at the layout's line count. Re-cut whenever
// the line count or the placement changes.
extern const state::Provider<std::optional<display_settings::LiveSong>> liveSongProvider;
// The previewed chunk, resolved by the same rule.
extern const state::Provider<std::optional<display_settings::LiveSong>> previewSongProvider;

} // namespace qv::songs
