/*
 * Turns the verses state into page counts and renderer inputs for the two panels, keeping nothing
 * between calls. The page functions count the pages of the staged entry and clamp its stored page;
 * the input builders then take that result alongside the same state. The pages must come from the
 * matching side, since the builders read only the shown page from them and decide from the state
 * whose page it is.
 */
#include "features/console_panels/panel_pages.h"

#include "features/verses/widgets/strongs_entry_view.h"
#include "features/verses/widgets/word_entry_view.h"

#include <QApplication>
#include <algorithm>

namespace qv::console_panels {

namespace {

using verses::LiveBg;

int wordPages(const verses::WordEntry& word, const QWidget* context) {
    return verses::WordEntryView::canvasPageCount(word,
                                                  context ? context->font() : QApplication::font());
}

// With neither entry the default value comes back: no pages, page 0, not a Strong's entry.
Pages pagesFor(const verses::StagedStrongsPtr& strongs, int strongsPage,
               const verses::WordEntryPtr& word, int wordPage, const QWidget* context) {
    if (strongs)
        return pagesOf(verses::StrongsEntryView::pageCount(strongs->entry, context), strongsPage,
                       true);
    if (word)
        return pagesOf(wordPages(*word, context), wordPage, false);
    return {};
}

} // namespace

// The count is tested first because std::clamp needs an upper bound that is not below the lower
// one, and a count of 0 would give -1. With 3 pages, 7 becomes 2 and -2 becomes 0.
int clampPage(int page, int count) {
    return count >= 1 ? std::clamp(page, 0, count - 1) : 0;
}

Pages pagesOf(int count, int rawPage, bool strongs) {
    return {count, clampPage(rawPage, count), strongs};
}

Pages previewPages(const verses::VersesState& s, const QWidget* context) {
    return pagesFor(s.previewStrongs, s.previewStrongsPage, s.previewWord, s.previewWordPage,
                    context);
}

Pages livePages(const verses::VersesState& s, const QWidget* context) {
    return pagesFor(s.liveStrongs, s.liveStrongsPage, s.liveWord, s.liveWordPage, context);
}

// A video counts as content here although previewInputs() does not hand it to the renderer.
bool previewHasContent(const verses::VersesState& s,
                       const std::optional<display_settings::LiveSong>& song) {
    return s.previewVerse || s.previewWord || s.previewStrongs || song || s.previewLibraryImage ||
           s.previewVideo;
}

live_output::DisplayScreenInputs
previewInputs(const verses::VersesState& s, const Pages& pages,
              const std::optional<display_settings::LiveSong>& song,
              const std::optional<notes::NoteDisplay>& note) {
    live_output::DisplayScreenInputs in;
    in.placeholder = kPreviewPlaceholder;
    in.showPlaceholder = true;
    in.aspect16x9 = true;
    in.verse = s.previewVerse;
    in.word = s.previewWord;
    // The pages describe one entry only, so the other one's page is set to 0.
    in.wordPage = s.previewStrongs ? 0 : pages.shown;
    in.strongs = s.previewStrongs;
    in.strongsPage = s.previewStrongs ? pages.shown : 0;
    in.libraryImage = s.previewLibraryImage;
    in.song = song;
    in.note = note;
    return in;
}

live_output::DisplayScreenInputs liveInputs(const verses::VersesState& s, const Pages& pages,
                                            const std::optional<display_settings::LiveSong>& song,
                                            const std::optional<notes::NoteDisplay>& note) {
    live_output::DisplayScreenInputs in;
    in.placeholder = kLivePlaceholder;
    in.showPlaceholder = s.liveBg == LiveBg::live;
    in.aspect16x9 = true;
    if (s.liveBg == LiveBg::white)
        in.backgroundOverride = QColor(Qt::white);
    else if (s.liveBg == LiveBg::black)
        in.backgroundOverride = QColor(Qt::black);
    // Leaving here keeps the content fields unset, so the renderer gets no verse, word or song. A
    // value other than white, black or live has no override either.
    if (s.liveBg != LiveBg::live)
        return in;
    in.verse = s.liveVerse;
    in.word = s.liveWord;
    in.wordPage = s.liveStrongs ? 0 : pages.shown;
    in.strongs = s.liveStrongs;
    in.strongsPage = s.liveStrongs ? pages.shown : 0;
    in.libraryImage = s.liveLibraryImage;
    in.song = song;
    in.note = note;
    return in;
}

} // namespace qv::console_panels
