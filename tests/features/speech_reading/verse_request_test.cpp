/*
 * Tests three decisions about a spoken verse number: which candidate chapter is already known at
 * the number, whether the words after it belong to the text or to a song, and which candidate is
 * picked by a passage named after it. The tests run tables, where a row holds the inputs with the
 * expected answer and a loop calls the tested function on it. A chosen chapter is given as an
 * index into the row's own candidate list, so reordering candidates changes the expected number.
 * An empty optional means that no candidate is chosen. Rows share no running state, since what was
 * shown or read before is passed in as arguments.
 */
#include "features/speech_reading/verse_request.h"

#include <gtest/gtest.h>

namespace qv::speech_reading {
namespace {

// Builds a place for the tables. Leaving out verseEnd gives a single verse, while verseAt("Luke",
// 15, 22, 24) stands for verses 22 to 24; the range rows depend on that difference.
TargetVerse verseAt(const char* book, int chapter, int verse,
                    std::optional<int> verseEnd = std::nullopt) {
    // The values go in by position, and chapter and verse are both int, so swapping them would
    // still compile and only show up as failing rows.
    return TargetVerse{QString::fromUtf8(book), chapter, verse, verseEnd};
}

// What a listener knows at "verse N", before a word read after it: the one
// chapter the request leaves, or the verse shown read on where no text being
// read elsewhere may read on to that number too. The rest waits for the
// words.
TEST(VerseRequestTest, TheVerseKnownAtItsNumber) {
    // Rows are filled by position, and shown, place and mainText have the same type. Two of them
    // swapped in a row would compile and quietly test another situation, so keep the field order
    // and the rows in step.
    struct Case {
        const char* name;
        // Chapters that have the spoken verse number, so the candidates of a row end in the same
        // verse. A single candidate is known whatever is shown: Mark 5:29 gives 0 even with Luke
        // 8:44 on show. An empty list gives no answer.
        QList<TargetVerse> candidates;
        // The verse that may be read on from. In these rows a short step forward in the same book
        // and chapter can settle it: from Luke 15:21, verse 24 gives 0, but verse 25 stays open.
        // Going back, repeating the verse or having nothing shown leaves two candidates open.
        std::optional<TargetVerse> shown;
        // Where reading last stood, which can differ from what is shown. It holds the answer back
        // when it could itself reach the number in a rival chapter: at John 4:7, verse 14 may
        // still be John's, so Jeremiah 2:14 is not chosen. At Luke 15:22-24 verse 13 is already
        // behind, so Psalms 103:13 is.
        std::optional<TargetVerse> place;
        // A second possible rival beside place. With both shown and place at Psalms 103:13, a main
        // text at Luke 15:11 could still reach verse 14, so the row stays open. With the main text
        // at Jonah 4:1 and no Jonah candidate, Psalms is known.
        std::optional<TargetVerse> mainText;
        // Index into candidates. Zero is a real answer, the first candidate, and must not be
        // confused with nullopt, which means the number alone does not decide.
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
        // All rows fail at the same source line, so the trace adds the row's name to the failure
        // message.
        SCOPED_TRACE(c.name);
        // Compares optionals whole, so an index where none is expected fails too. EXPECT rather
        // than ASSERT lets the remaining rows run after a failure.
        EXPECT_EQ(verseKnownAtItsNumber(c.candidates, c.shown, c.place, c.mainText), c.known);
    }
}

// The main text's verse shown and read aloud holds the preacher in its
// chapter, a citation read aloud does not; a verse of the range shown is the
// shown chapter's.
TEST(VerseRequestTest, TheMainTextReadAloudAndTheRangeShownAreKnownAtTheNumber) {
    // Extends the earlier table's inputs with the verse read aloud. Four neighbouring fields now
    // share one type, so their order in the rows matters even more.
    struct Case {
        const char* name;
        QList<TargetVerse> candidates;
        std::optional<TargetVerse> shown;
        std::optional<TargetVerse> place;
        std::optional<TargetVerse> mainText;
        // Widens the reach only when it agrees with both the shown verse and the main text. With
        // all three at Luke 15:21, going back to verse 19 gives 0; with this one empty, the same
        // row stays open. Isaiah 64:6 shown and read aloud does not settle verse 2, because the
        // main text is in Ephesians.
        std::optional<TargetVerse> readAloud;
        // The range rows need no reading aloud: with Hebrews 12:1-2 shown, verse 2 gives 0, while
        // a lone Hebrews 12:1 leaves verse 1 open.
        std::optional<qsizetype> known;
    } cases[] = {
        {"back two in the main text read aloud",
         {verseAt("Luke", 15, 19), verseAt("Isaiah", 40, 19)},
         verseAt("Luke", 15, 21),
         verseAt("Luke", 15, 21),
         verseAt("Luke", 15, 21),
         verseAt("Luke", 15, 21),
         0},
        {"four on in the main text read aloud",
         {verseAt("Luke", 15, 8), verseAt("Micah", 7, 8)},
         verseAt("Luke", 15, 4),
         verseAt("Luke", 15, 4),
         verseAt("Luke", 15, 4),
         verseAt("Luke", 15, 4),
         0},
        {"the main text shown, not read aloud: the words tell",
         {verseAt("Luke", 15, 19), verseAt("Isaiah", 40, 19)},
         verseAt("Luke", 15, 21),
         verseAt("Luke", 15, 21),
         verseAt("Luke", 15, 21),
         std::nullopt,
         std::nullopt},
        {"an earlier verse read aloud, another shown since: the words tell",
         {verseAt("Luke", 15, 19), verseAt("Romans", 2, 19)},
         verseAt("Luke", 15, 20),
         verseAt("Luke", 15, 20),
         verseAt("Luke", 15, 20),
         verseAt("Romans", 2, 4),
         std::nullopt},
        {"a citation shown and read aloud is no main text: the words tell",
         {verseAt("Ephesians", 2, 2), verseAt("Isaiah", 64, 2)},
         verseAt("Isaiah", 64, 6),
         verseAt("Ephesians", 2, 3),
         verseAt("Ephesians", 2, 3),
         verseAt("Isaiah", 64, 6),
         std::nullopt},
        {"a citation shown and read aloud, the text read before the number: the words tell",
         {verseAt("John", 4, 14), verseAt("Jeremiah", 2, 14)},
         verseAt("Jeremiah", 2, 13),
         verseAt("John", 4, 7),
         verseAt("John", 4, 7),
         verseAt("Jeremiah", 2, 13),
         std::nullopt},
        {"one verse of the range shown",
         {verseAt("Hebrews", 12, 2), verseAt("Hebrews", 11, 2)},
         verseAt("Hebrews", 12, 1, 2),
         verseAt("Hebrews", 12, 1, 2),
         verseAt("Hebrews", 11, 40),
         std::nullopt,
         0},
        {"the first verse of a single verse shown is no range: the words tell",
         {verseAt("Hebrews", 12, 1), verseAt("Hebrews", 11, 1)},
         verseAt("Hebrews", 12, 1),
         verseAt("Hebrews", 12, 1),
         verseAt("Hebrews", 11, 40),
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verseKnownAtItsNumber(c.candidates, c.shown, c.place, c.mainText, c.readAloud),
                  c.known);
    }
}

// What the words after "verse N" tell of whose verse it is, word by word as
// they come: said of the text at the first word that cannot lead to a
// singer, a song's once a singer or singing is named, open while either may
// come.
TEST(VerseRequestTest, TheClauseAfterAVerseTellsTheTextsFromASongs) {
    struct Case {
        // The words heard so far, often cut off on purpose. Neighbouring rows show where the
        // answer turns: "the last" is open, "the last word" is the text's and "the last verse" is
        // open again.
        const char* said;
        VerseClause clause;
    } cases[] = {
        // The text's, at the first word that tells.
        {"she said,", VerseClause::text},
        {"he goes", VerseClause::text},
        {"a woman", VerseClause::text},
        {"Paul says", VerseClause::text},
        {"the father", VerseClause::text},
        {"the last word", VerseClause::text},
        {"for a", VerseClause::text},
        {"with me", VerseClause::text},
        {"and Jesus", VerseClause::text},
        {"we see", VerseClause::text},
        {"it says", VerseClause::text},
        {"but God", VerseClause::text},
        {"are where it", VerseClause::text},
        {"by faith", VerseClause::text},
        {"again. I want", VerseClause::text},
        // Open while a singer may still be named.
        {"the", VerseClause::open},
        {"the last", VerseClause::open},
        {"the last verse", VerseClause::open},
        {"the whole", VerseClause::open},
        {"is for the", VerseClause::open},
        {"is where the", VerseClause::open},
        {"for the", VerseClause::open},
        {"we", VerseClause::open},
        {"we'll", VerseClause::open},
        {"it's", VerseClause::open},
        {"everybody", VerseClause::open},
        {"just", VerseClause::open},
        {"and then the", VerseClause::open},
        // A song's.
        {"is for the choir alone", VerseClause::song},
        {"we'll sing together", VerseClause::song},
        {"just the women", VerseClause::song},
        {"the ladies take it", VerseClause::song},
        {"the whole church sings", VerseClause::song},
        {"is where the sopranos come in", VerseClause::song},
        {"goes to the soloist", VerseClause::song},
        {"is just the organ", VerseClause::song},
        // Its sentence ended before the singing: the text's.
        {"for a minute. The choir", VerseClause::text},
    };
    for (const Case& c : cases) {
        const QString said = QString::fromUtf8(c.said);
        EXPECT_EQ(clauseAfterAVerse(said.split(u' ')), c.clause) << c.said;
    }
    // The last of something, said after the chapter's last verse: its text.
    EXPECT_EQ(clauseAfterAVerse({QStringLiteral("the"), QStringLiteral("last")}, true),
              VerseClause::text);
    // The flag settles "last" but not every opening: "the whole" stays open with it, as in the
    // table without it, because a singing group may still follow.
    EXPECT_EQ(clauseAfterAVerse({QStringLiteral("the"), QStringLiteral("whole")}, true),
              VerseClause::open);
}

// "The 8th verse of that psalm": the words after the number name the
// chapter, when one of the candidates fits.
TEST(VerseRequestTest, APassageNamedAfterTheNumberPicksItsChapter) {
    // Shared by most rows. Luke is index 0 and Psalms index 1, so the expected candidates below
    // depend on this order.
    const QList<TargetVerse> psalmCited = {verseAt("Luke", 15, 8), verseAt("Psalms", 103, 8)};
    struct Case {
        const char* said;
        QList<TargetVerse> candidates;
        // Helps when the words name no kind of book: "of that chapter" with Psalms 103:13 shown
        // gives 1. "Of this psalm" gives 1 even with Luke shown, since only one candidate is a
        // psalm.
        std::optional<TargetVerse> shown;
        // How many leading words name the passage. "of that psalm: The Lord" splits into five
        // words, of which the first three count, the colon staying on the third. Zero means no
        // passage was named.
        qsizetype words;
        // Read together with words: three words and no candidate means a passage was named but
        // none fits, while zero words and no candidate means nothing was named.
        std::optional<qsizetype> candidate;
    } cases[] = {
        {"of that psalm: The Lord", psalmCited, verseAt("Psalms", 103, 13), 3, 1},
        {"of this psalm", psalmCited, verseAt("Luke", 15, 7), 3, 1},
        {"of that chapter", psalmCited, verseAt("Psalms", 103, 13), 3, 1},
        {"of the chapter", psalmCited, std::nullopt, 3, 0},
        {"of our text", {verseAt("Luke", 15, 8)}, verseAt("Psalms", 103, 13), 3, 0},
        // No psalm among them: named, yet none fits.
        {"of that psalm", {verseAt("Luke", 15, 8)}, std::nullopt, 3, std::nullopt},
        // Another text's verse, or too few words yet.
        {"of the hymn", psalmCited, std::nullopt, 0, std::nullopt},
        {"of Amazing Grace", psalmCited, std::nullopt, 0, std::nullopt},
        {"of that", psalmCited, std::nullopt, 0, std::nullopt},
        {"the father says", psalmCited, std::nullopt, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const PassageNamedAfter named =
            passageNamedAfter(QString::fromUtf8(c.said).split(u' '), c.candidates, c.shown);
        // Both results are checked apart, because an empty candidate alone would not tell a named
        // passage that fits nothing from words that name none.
        EXPECT_EQ(named.words, c.words) << c.said;
        EXPECT_EQ(named.candidate, c.candidate) << c.said;
    }
}

} // namespace
} // namespace qv::speech_reading
