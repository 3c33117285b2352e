#pragma once

// The song chunk in preview and on air. Only the songs panel puts chunks
// here; the verses controller empties them when it changes its own side.

#include "platform/state/providers.h"

#include <QString>
#include <optional>

namespace qv::songs {

// One display chunk of a song's lyrics.
struct SongChunkRef {
    QString songId;
    QString title;
    int sectionIndex = 0;
    int chunkIndex = 0;
    QString text;
};

extern const state::StateProvider<std::optional<SongChunkRef>> previewSongChunkProvider;
extern const state::StateProvider<std::optional<SongChunkRef>> liveSongChunkProvider;

} // namespace qv::songs
