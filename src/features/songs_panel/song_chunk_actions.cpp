/*
 * Numbers the chunks of a song and puts one of them into three shared state slots: highlighted, in
 * preview and live. The slots live in the container, and the verses side is cleared before a song
 * chunk takes its place there. A chunk is addressed by song id and ordinal; arrowTarget computes
 * with the ordinals songSectionItems hands out, and currentChunk reads them back from the slots.
 */
#include "features/songs_panel/song_chunk_actions.h"

#include "features/songs/lyric_chunks.h"
#include "features/verses/verses_controller.h"
#include "platform/state/providers.h"

#include <algorithm>

namespace qv::songs_panel {

using songs::SongChunkRef;

std::vector<SectionItem> songSectionItems(const std::vector<songs::SongSection>& sections,
                                          int chunkLines) {
    std::vector<SectionItem> items;
    // Labels take no number, so the ordinals have no gaps: sections of 2 and 3 chunks get 0 to 1
    // and 2 to 4.
    int ordinal = 0;
    for (const songs::SongSection& section : sections) {
        if (section.label && !section.label->isEmpty())
            items.push_back({true, *section.label, -1});
        for (const QString& chunk : songs::chunkLyricLines(section.text, chunkLines))
            items.push_back({false, chunk, ordinal++});
    }
    return items;
}

int chunkCount(const std::vector<SectionItem>& items) {
    return int(std::count_if(items.begin(), items.end(),
                             [](const SectionItem& item) { return !item.header; }));
}

void previewSongChunk(state::Container& container, SongChunkRef chunk) {
    container.notifier(songs::selectedSongChunkProvider).set(chunk);
    container.notifier(verses::versesControllerProvider).clearPreview();
    container.notifier(songs::previewSongChunkProvider).set(chunk);
}

void sendSongChunkLive(state::Container& container, SongChunkRef chunk) {
    previewSongChunk(container, chunk);
    container.notifier(verses::versesControllerProvider).clearLive();
    container.notifier(songs::liveSongChunkProvider).set(chunk);
}

// Clears both verse sides before it sets either song slot, whereas sendSongChunkLive sets the
// preview before it clears live.
void stepSongChunkLive(state::Container& container, SongChunkRef chunk) {
    container.notifier(songs::selectedSongChunkProvider).set(chunk);
    auto& verses = container.notifier(verses::versesControllerProvider);
    verses.clearPreview();
    verses.clearLive();
    container.notifier(songs::previewSongChunkProvider).set(chunk);
    container.notifier(songs::liveSongChunkProvider).set(chunk);
}

int arrowTarget(std::optional<int> current, int count, bool down) {
    int target = 0;
    if (down)
        target = current ? *current + 1 : 0;
    else
        target = current ? *current - 1 : count - 1;
    // With 5 chunks, Down from 4 stays at 4 and Up from 0 stays at 0. The inner max keeps the
    // upper bound from dropping below 0, which std::clamp doesn't allow.
    return std::clamp(target, 0, std::max(0, count - 1));
}

std::optional<int> currentChunk(state::Container& container, qint64 songId) {
    if (const auto live = container.read(songs::liveSongChunkProvider);
        live && live->songId == songId)
        return live->ordinal;
    if (const auto selected = container.read(songs::selectedSongChunkProvider);
        selected && selected->songId == songId)
        return selected->ordinal;
    return std::nullopt;
}

} // namespace qv::songs_panel
