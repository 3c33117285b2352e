#pragma once

// The song chunk highlighted, in preview and on air. Only the songs panel (and
// the promote-preview shortcut) puts chunks here; the verses controller empties
// preview and live when it changes its own side.

#include "platform/state/providers.h"

#include <QHashFunctions>
#include <QtGlobal>
#include <optional>

namespace qv::songs {

// One display chunk of a song: its position over all the song's sections, cut
// with the layout's line count in force (a new count re-cuts the same ordinal).
struct SongChunkRef {
    qint64 songId = 0;
    int ordinal = 0;

    bool operator==(const SongChunkRef&) const = default;
};

inline size_t qHash(const SongChunkRef& ref, size_t seed = 0) {
    return qHashMulti(seed, ref.songId, ref.ordinal);
}

// A chunk reference that lets go when another song (or none) is selected, so a
// chunk of the previous song never stays highlighted, in preview or on air.
class SongChunkHolder : public state::Notifier<std::optional<SongChunkRef>> {
public:
    std::optional<SongChunkRef> build(state::Ref& ref) override;
    void set(std::optional<SongChunkRef> chunk) { setState(chunk); }
};

extern const state::NotifierProvider<SongChunkHolder> selectedSongChunkProvider;
extern const state::NotifierProvider<SongChunkHolder> previewSongChunkProvider;
extern const state::NotifierProvider<SongChunkHolder> liveSongChunkProvider;

} // namespace qv::songs
