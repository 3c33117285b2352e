#pragma once

// "Verse N" while more than one chapter is being read (the main text, the
// place, a verse cited in passing, the service's readings): which chapter's
// verse a listener already knows at the number, before any word read after
// it.
//
// A request that names its passage ("back to our text, verse 29", "the
// Gospel, verse 8") leaves one chapter. A number just after the verse shown,
// in its chapter ("then the 13th verse" with Psalm 103:12 up, "verse
// thirty-four" after 33), goes on with what is shown, unless the text being
// read may as well read on to it (a citation shown, and the main text left
// at a verse before the number): the preacher moves on in the main text as
// often as in a citation. A chapter that is neither shown nor named is where
// the words read after the number are worth waiting for.

#include "features/speech_reading/target_verse.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace qv::speech_reading {

// How far on from the verse shown a number still goes on with it: the next
// verse, or a few on as a preacher skips a line or two.
inline constexpr int kVersesOnFromTheShown = 3;

// `candidates`: verse N of each chapter it may be in, the place's first (no
// two of one chapter); `shown`: what the side the moves act on shows;
// `place`, `mainText`: where "verse N" acts and the main text, each at the
// verse last shown in it; `readAloud`: the verse the words said since it
// went up read aloud. The index of the candidate known at the number;
// nothing when the words read after it must tell.
//
// The main text's verse shown and read aloud holds the preacher there as a
// number just after it does ("Back in verse 19 he rehearsed it" after the
// gospel's verse 21 was read), under the same condition; a citation read
// aloud does not.
std::optional<qsizetype>
verseKnownAtItsNumber(const QList<TargetVerse>& candidates, const std::optional<TargetVerse>& shown,
                      const std::optional<TargetVerse>& place,
                      const std::optional<TargetVerse>& mainText,
                      const std::optional<TargetVerse>& readAloud = std::nullopt);

// What the words said after "verse N" up to its sentence's end tell of whose
// verse it is.
enum class VerseClause {
    // The text's: "verse 28, she said", "verse 24 for a minute", "verse 32,
    // the last word of the chapter".
    text,
    // May still be a song's: "verse 3 is for the", "verse four, the".
    open,
    // A song's: "verse 3 is for the choir alone", "just the women".
    song,
};
// `said`: the words heard after the request, as said (marks kept);
// `lastOfItsChapter`: the verse is the last of the chapter being read.
VerseClause clauseAfterAVerse(const QStringList& said, bool lastOfItsChapter = false);

// "The 8th verse of that psalm", "verse 5 of this chapter", "verse 3 of our
// text": the passage named right after the number.
struct PassageNamedAfter {
    // How many of the words after the number name it; 0 when none do.
    qsizetype words = 0;
    // Which of the candidates they name; nothing when none or several fit.
    std::optional<qsizetype> candidate;
};
// `said`: the words after the number, as said; `candidates`, `shown` as
// for verseKnownAtItsNumber.
PassageNamedAfter passageNamedAfter(const QStringList& said, const QList<TargetVerse>& candidates,
                                    const std::optional<TargetVerse>& shown);

} // namespace qv::speech_reading
