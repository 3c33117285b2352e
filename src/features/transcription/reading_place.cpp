#include "features/transcription/reading_place.h"

#include "features/bibles/passage_lines.h"
#include "features/references/bible_book_maps.h"
#include "features/references/verse_counts.h"

#include <algorithm>

namespace qv::transcription {

namespace {

// The chapter's last verse in the built-in text; none for a book or chapter
// it does not know (a service's spelling), which is then not bounded here:
// the console finds whether the verse is there.
std::optional<int> lastVerseOf(const TargetVerse& place) {
    const int count = references::verseCount(place.book, place.chapter);
    if (count < 1)
        return std::nullopt;
    return count;
}

// The same verse of the same chapter, a range from it too: the console cuts a
// range to what it shows.
bool sameStart(const TargetVerse& a, const TargetVerse& b) {
    return a.book == b.book && a.chapter == b.chapter && a.verse == b.verse;
}

} // namespace

void ReadingPlace::moveTo(const TargetVerse& verse, const std::optional<TargetVerse>& shown) {
    verse_ = verse;
    shownBefore_ = shown;
}

std::optional<TargetVerse> ReadingPlace::current(const std::optional<TargetVerse>& shown) const {
    if (!verse_)
        return std::nullopt;
    if (!shown || sameStart(*shown, *verse_) || (shownBefore_ && sameStart(*shown, *shownBefore_)))
        return verse_;
    return std::nullopt;
}

void ReadingPlace::forget() {
    verse_.reset();
    shownBefore_.reset();
}

std::optional<TargetVerse> ReadingPlace::verseOf(const TargetVerse& place, int verse,
                                                 std::optional<int> verseEnd) {
    const std::optional<int> last = lastVerseOf(place);
    if (verse < 1 || (last && verse > *last))
        return std::nullopt;
    TargetVerse to{place.book, place.chapter, verse, std::nullopt};
    // As many verses as a screen shows, as the console stages them.
    if (verseEnd && *verseEnd > verse)
        to.verseEnd = bibles::passageEnd(verse, last ? std::min(*verseEnd, *last) : *verseEnd);
    if (to.verseEnd == verse)
        to.verseEnd.reset();
    return to;
}

std::optional<TargetVerse> ReadingPlace::chapterOf(const TargetVerse& place, int chapter, int verse,
                                                   std::optional<int> verseEnd) {
    const int chapters = references::bookChapterCounts().value(place.book);
    if (chapter < 1 || (chapters > 0 && chapter > chapters))
        return std::nullopt;
    return verseOf(TargetVerse{place.book, chapter, 1, std::nullopt}, verse, verseEnd);
}

std::optional<TargetVerse> ReadingPlace::step(const TargetVerse& place, int delta) {
    const int from = delta > 0 ? place.verseEnd.value_or(place.verse) : place.verse;
    return verseOf(place, from + delta);
}

} // namespace qv::transcription
