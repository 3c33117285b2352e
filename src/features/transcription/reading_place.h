#pragma once

// The place in the Bible the preacher is reading: the chapter that "verse 4",
// "verses 34 through 35", "next verse" and "previous verse" act in, and the
// verse (or range) next and previous count from.
//
// The preacher puts it there by naming a reference as a place to read, one
// sure enough to go on screen ("Let's go to Psalm 23", "Romans chapter
// eight", "Mark chapter 4, starting in verse 35"), whether it goes up now or
// is up already; a guess ("James, 12, asked me") never moves it. A move
// moves it to the verse it showed. What was on screen before is no place of
// the preacher's: a verse move never lands in an older chapter than the one
// named last. The operator has the last word: a verse put up by hand since
// the place was set is where the next move starts.

#include "features/transcription/spoken_actions.h"

#include <optional>

namespace qv::transcription {

class ReadingPlace {
public:
    // The preacher is at `verse` now. `shown`: what the side the moves act
    // on (live in auto, the preview in hybrid) showed just before.
    void moveTo(const TargetVerse& verse, const std::optional<TargetVerse>& shown);
    // Where a move starts while that side shows `shown`: the place, unless
    // the operator has put up another verse there since it was set; nothing
    // then, or when no place was named (moves then start from `shown`).
    std::optional<TargetVerse> current(const std::optional<TargetVerse>& shown) const;
    void forget();

    // Verse `verse` (to `verseEnd`) of the place's chapter; nothing when the
    // chapter has no such verse. A range stops at the chapter's last verse
    // and at the three verses a screen shows; an end not above the verse is
    // dropped.
    static std::optional<TargetVerse> verseOf(const TargetVerse& place, int verse,
                                              std::optional<int> verseEnd = std::nullopt);
    // Verse `verse` (to `verseEnd`) of chapter `chapter` of the place's
    // book; nothing when the book has no such chapter or verse.
    static std::optional<TargetVerse> chapterOf(const TargetVerse& place, int chapter, int verse,
                                                std::optional<int> verseEnd = std::nullopt);
    // One verse on (+1) or back (-1) from the place within its chapter: on
    // from a range is the verse after its end, back from it the verse before
    // its start. Nothing past the chapter's first or last verse.
    static std::optional<TargetVerse> step(const TargetVerse& place, int delta);

private:
    std::optional<TargetVerse> verse_;
    // What the side showed as the place was set: anything else up there
    // later was put up by the operator.
    std::optional<TargetVerse> shownBefore_;
};

} // namespace qv::transcription
