#include "features/speech_reading/verse_request.h"

#include <algorithm>

namespace qv::speech_reading {

namespace {

bool sameChapterAsRequested(const TargetVerse& a, const TargetVerse& b) {
    return a.book == b.book && a.chapter == b.chapter;
}

} // namespace

std::optional<qsizetype> verseKnownAtItsNumber(const QList<TargetVerse>& candidates,
                                               const std::optional<TargetVerse>& shown,
                                               const std::optional<TargetVerse>& place,
                                               const std::optional<TargetVerse>& mainText) {
    if (candidates.size() == 1)
        return 0;
    if (candidates.isEmpty() || !shown)
        return std::nullopt;
    // On from the end of a range shown: "verses 22 through 24", then "verse
    // 25".
    const int shownLast = shown->verseEnd.value_or(shown->verse);
    const auto readsOn = [&](const TargetVerse& c) {
        return sameChapterAsRequested(c, *shown) && c.verse > shownLast &&
               c.verse <= shownLast + kVersesOnFromTheShown;
    };
    const auto known = std::find_if(candidates.begin(), candidates.end(), readsOn);
    if (known == candidates.end())
        return std::nullopt;
    // A text being read elsewhere that has the verse, left before it: the
    // preacher may read on there too.
    for (const std::optional<TargetVerse>& read : {place, mainText}) {
        if (!read)
            continue;
        const TargetVerse& text = *read;
        if (sameChapterAsRequested(text, *shown) ||
            known->verse <= text.verseEnd.value_or(text.verse))
            continue;
        if (std::any_of(candidates.begin(), candidates.end(),
                        [&](const TargetVerse& c) { return sameChapterAsRequested(c, text); }))
            return std::nullopt;
    }
    return known - candidates.begin();
}

} // namespace qv::speech_reading
