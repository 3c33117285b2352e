#include "features/speech_reading/verse_request.h"

#include <gtest/gtest.h>

namespace qv::speech_reading {
namespace {

TargetVerse verseAt(const char* book, int chapter, int verse,
                    std::optional<int> verseEnd = std::nullopt) {
    return TargetVerse{QString::fromUtf8(book), chapter, verse, verseEnd};
}

// What a listener knows at "verse N", before a word read after it: the one
// chapter the request leaves, or the verse shown read on where no text being
// read elsewhere may read on to that number too. The rest waits for the
// words.
TEST(VerseRequestTest, TheVerseKnownAtItsNumber) {
    struct Case {
        const char* name;
        QList<TargetVerse> candidates;
        std::optional<TargetVerse> shown;
        std::optional<TargetVerse> place;
        std::optional<TargetVerse> mainText;
        std::optional<qsizetype> known;
    } cases[] = {
        {"one chapter has the verse (named, or the others too short)",
         {verseAt("Mark", 5, 29)},
         verseAt("Luke", 8, 44),
         verseAt("Mark", 5, 28),
         std::nullopt,
         0},
        {"the next verse of a citation shown, the text read past it",
         {verseAt("Luke", 15, 13), verseAt("Psalms", 103, 13)},
         verseAt("Psalms", 103, 12),
         verseAt("Luke", 15, 22, 24),
         std::nullopt,
         1},
        {"a citation read on from, the text read past it",
         {verseAt("Luke", 15, 2), verseAt("Jonah", 4, 2)},
         verseAt("Jonah", 4, 1),
         verseAt("Luke", 15, 29),
         verseAt("Luke", 15, 29),
         1},
        {"the next verse of the place shown",
         {verseAt("Mark", 5, 34), verseAt("Isaiah", 53, 34)},
         verseAt("Mark", 5, 33),
         verseAt("Mark", 5, 33),
         verseAt("Mark", 5, 33),
         0},
        {"three on from the verse shown",
         {verseAt("Luke", 15, 24), verseAt("Romans", 2, 24)},
         verseAt("Luke", 15, 21),
         verseAt("Luke", 15, 21),
         std::nullopt,
         0},
        {"on from the end of a range shown",
         {verseAt("Luke", 15, 25), verseAt("Romans", 2, 25)},
         verseAt("Luke", 15, 22, 24),
         verseAt("Luke", 15, 22, 24),
         std::nullopt,
         0},
        {"the next verse of a citation, the text read before it: the words tell",
         {verseAt("John", 4, 14), verseAt("Jeremiah", 2, 14)},
         verseAt("Jeremiah", 2, 13),
         verseAt("John", 4, 7),
         verseAt("John", 4, 7),
         std::nullopt},
        {"the main text read before it, the place in the citation: the words tell",
         {verseAt("Psalms", 103, 14), verseAt("Luke", 15, 14)},
         verseAt("Psalms", 103, 13),
         verseAt("Psalms", 103, 13),
         verseAt("Luke", 15, 11),
         std::nullopt},
        {"the main text read before it, but lacking the verse",
         {verseAt("Psalms", 103, 14)},
         verseAt("Psalms", 103, 13),
         verseAt("Psalms", 103, 13),
         verseAt("Jonah", 4, 1),
         0},
        {"four on: the words tell",
         {verseAt("Luke", 15, 25), verseAt("Romans", 2, 25)},
         verseAt("Luke", 15, 21),
         verseAt("Luke", 15, 21),
         std::nullopt,
         std::nullopt},
        {"back from the verse shown: the words tell",
         {verseAt("Psalms", 23, 3), verseAt("John", 10, 3)},
         verseAt("Psalms", 23, 4),
         verseAt("Psalms", 23, 4),
         std::nullopt,
         std::nullopt},
        {"the verse shown again: the words tell",
         {verseAt("Luke", 15, 12), verseAt("Psalms", 103, 12)},
         verseAt("Psalms", 103, 12),
         verseAt("Luke", 15, 20),
         std::nullopt,
         std::nullopt},
        {"the next verse of a chapter no longer shown: the words tell",
         {verseAt("Acts", 2, 29), verseAt("Joel", 2, 29)},
         verseAt("Acts", 2, 4),
         verseAt("Acts", 2, 4),
         std::nullopt,
         std::nullopt},
        {"another chapter of the book shown is not it",
         {verseAt("Luke", 15, 13), verseAt("Luke", 8, 13)},
         verseAt("Luke", 14, 12),
         verseAt("Luke", 15, 20),
         std::nullopt,
         std::nullopt},
        {"nothing shown: the words tell",
         {verseAt("Luke", 15, 13), verseAt("Psalms", 103, 13)},
         std::nullopt,
         verseAt("Luke", 15, 20),
         std::nullopt,
         std::nullopt},
        {"no chapter has the verse",
         {},
         verseAt("Luke", 15, 12),
         verseAt("Luke", 15, 20),
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verseKnownAtItsNumber(c.candidates, c.shown, c.place, c.mainText), c.known);
    }
}

} // namespace
} // namespace qv::speech_reading
