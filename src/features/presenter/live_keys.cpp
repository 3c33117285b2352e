#include "features/presenter/live_keys.h"

#include "base/async/spawn.h"
#include "features/songs/song_chunk_providers.h"
#include "features/verses/verses_controller.h"
#include "features/verses/widgets/strongs_entry_view.h"
#include "features/verses/widgets/word_entry_view.h"

#include <QApplication>
#include <algorithm>

namespace qv::presenter {

namespace {

// The page after stepping, or none when the step would leave the word's
// pages, counted as the screens draw them (slides, not the card's pages).
std::optional<int> steppedPage(const verses::WordEntry& word, int page, int step) {
    const int count = verses::WordEntryView::canvasPageCount(word, QApplication::font());
    if (count <= 0)
        return std::nullopt;
    const int next = std::clamp(page + step, 0, count - 1);
    return next == page ? std::nullopt : std::optional<int>(next);
}

// A stored page can lie past the last one (a page kept from a longer entry):
// what goes live is the page the preview shows, counted as the screen draws.
int shownPage(int page, int count) {
    return count >= 1 ? std::clamp(page, 0, count - 1) : 0;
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
        spawn(controller.selectAdjacent(step));
}

void promotePreview(state::Container& container) {
    auto& controller = container.notifier(verses::versesControllerProvider);
    const verses::VersesState s = container.read(verses::versesControllerProvider);
    if (s.previewStrongs) {
        const int count = verses::StrongsEntryView::pageCount(s.previewStrongs->entry, nullptr);
        controller.sendStrongsToLive(s.previewStrongs->entry, s.previewStrongs->tag,
                                     shownPage(s.previewStrongsPage, count));
        return;
    }
    if (s.previewWord) {
        const int count =
            verses::WordEntryView::canvasPageCount(*s.previewWord, QApplication::font());
        controller.sendWordToLive(s.previewWord, shownPage(s.previewWordPage, count));
        return;
    }
    if (!s.previewVerse && !s.previewLibraryImage) {
        if (const auto chunk = container.read(songs::previewSongChunkProvider)) {
            controller.clearLive();
            container.notifier(songs::liveSongChunkProvider).set(chunk);
            return;
        }
        // The button reads "Send Preview to Live" over a video too: it goes
        // live as its tile's double click sends it.
        if (s.previewVideo)
            controller.sendVideoToLive(*s.previewVideo);
        return;
    }
    spawn(controller.sendPreviewToLive());
}

} // namespace qv::presenter
