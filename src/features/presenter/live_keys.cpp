#include "features/presenter/live_keys.h"

#include "base/async/spawn.h"
#include "features/songs/song_chunk_providers.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/word_entry_view.h"

#include <algorithm>

namespace qv::presenter {

namespace {

// The page after stepping, or none when the step would leave the word's pages.
std::optional<int> steppedPage(const verses::WordEntry& word, int page, int step) {
    const int count = verses::WordEntryView::pageCount(word);
    if (count <= 0)
        return std::nullopt;
    const int next = std::clamp(page + step, 0, count - 1);
    return next == page ? std::nullopt : std::optional<int>(next);
}

} // namespace

void stepLive(state::Container& container, int step) {
    auto& controller = container.notifier(verses::versesControllerProvider);
    const verses::VersesState s = container.read(verses::versesControllerProvider);
    if (s.liveWord || s.previewWord) {
        if (s.liveWord)
            if (auto page = steppedPage(*s.liveWord, s.liveWordPage, step))
                controller.setLiveWordPage(*page);
        if (s.previewWord)
            if (auto page = steppedPage(*s.previewWord, s.previewWordPage, step))
                controller.setPreviewWordPage(*page);
        return;
    }
    if (s.liveVerse)
        controller.selectAdjacent(step);
}

void promotePreview(state::Container& container) {
    auto& controller = container.notifier(verses::versesControllerProvider);
    const verses::VersesState s = container.read(verses::versesControllerProvider);
    if (s.previewStrongs) {
        controller.sendStrongsToLive(s.previewStrongs->entry, s.previewStrongs->tag,
                                     s.previewStrongsPage);
        return;
    }
    if (s.previewWord) {
        controller.sendWordToLive(s.previewWord, s.previewWordPage);
        return;
    }
    if (!s.previewVerse && !s.previewLibraryImage) {
        const auto chunk = container.read(songs::previewSongChunkProvider);
        if (!chunk)
            return;
        controller.clearLive();
        container.notifier(songs::liveSongChunkProvider).set(chunk);
        return;
    }
    spawn(controller.sendPreviewToLive());
}

} // namespace qv::presenter
