/*
 * Checks how ReadAloud tells, from the words heard after a verse went up, that another verse is
 * being read instead. watch() fixes the verse shown, the other chapters and the word position to
 * start from; setTexts() then supplies the verse texts under the generation of that watch. Lines
 * already finished go in through keep(), and readInstead() weighs them together with the words
 * still coming. Positions count words through the whole talk, so each call must pass the position
 * where its words begin.
 */
#include "features/speech_reading/read_aloud.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qv::speech_reading {

namespace {

TargetVerse aloudAt(const char* book, int chapter, int verse,
                    std::optional<int> verseEnd = std::nullopt) {
    return TargetVerse{QString::fromUtf8(book), chapter, verse, verseEnd};
}

// Empty parts are skipped so that "" gives no words at all, where a plain split would give one
// empty word and shift the positions by one.
QStringList aloudWords(const char* text) {
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

// Philippians 4:4 up while Isaiah 26 was cited and Psalm 23 is a reading.
const TargetVerse kShown = aloudAt("Philippians", 4, 4);
const QList<TargetVerse> kChapters{aloudAt("Philippians", 4, 6), aloudAt("Isaiah", 26, 3),
                                   aloudAt("Psalms", 23, 1)};
// One text for each verse that compared() returns for kShown and kChapters, in the same order:
// Philippians 4:4 and 4:5, Isaiah 26:4, Psalms 23:4.
const QStringList kTexts{
    QStringLiteral("Rejoice in the Lord alway: and again I say, Rejoice."),
    QStringLiteral("Let your moderation be known unto all men. The Lord is at hand."),
    QStringLiteral("Trust ye in the LORD for ever: for in the LORD JEHOVAH is everlasting "
                   "strength:"),
    QStringLiteral("Thou preparest a table before me in the presence of mine enemies: thou "
                   "anointest my head with oil; my cup runneth over."),
};

TEST(ReadAloudTest, ComparesTheVerseShownItsNextAndTheSameNumberInEveryOtherChapter) {
    // The number comes from the verse shown, not from the citation: Isaiah 26:3 contributes 26:4.
    // Philippians 4:6 adds nothing, being in the chapter shown.
    EXPECT_EQ(ReadAloud::compared(kShown, kChapters),
              (QList<TargetVerse>{kShown, aloudAt("Philippians", 4, 5), aloudAt("Isaiah", 26, 4),
                                  aloudAt("Psalms", 23, 4)}));
    // A chapter too short for the number is left out; the last verse of a
    // chapter has no next to read on into.
    EXPECT_EQ(ReadAloud::compared(aloudAt("Psalms", 23, 6), {aloudAt("Jude", 1, 3)}),
              (QList<TargetVerse>{aloudAt("Psalms", 23, 6), aloudAt("Jude", 1, 6)}));
    EXPECT_EQ(ReadAloud::compared(aloudAt("Psalms", 117, 2), {aloudAt("Psalms", 23, 1)}),
              (QList<TargetVerse>{aloudAt("Psalms", 117, 2), aloudAt("Psalms", 23, 2)}));
}

struct AloudCase {
    // Also becomes the test's name, where GoogleTest accepts no spaces or punctuation.
    const char* name;
    // Said after the verse went up: kept lines, then the words still coming.
    const char* kept;
    const char* coming;
    // The verse they read instead; nothing when the verse shown stands.
    std::optional<TargetVerse> instead;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AloudCase; a failure then prints the name.
void PrintTo(const AloudCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadAloudCaseTest : public ::testing::TestWithParam<AloudCase> {};

TEST_P(ReadAloudCaseTest, TheWordsReadDecide) {
    const AloudCase& c = GetParam();
    ReadAloud aloud;
    // The words of the line that put the verse up come before `from`.
    aloud.watch(kShown, kChapters, 100, aloudWords("and now verse four"), 96);
    ASSERT_TRUE(aloud.watching());
    aloud.setTexts(aloud.generation(), kTexts);
    ASSERT_TRUE(aloud.hasTexts());
    const QStringList kept = aloudWords(c.kept);
    aloud.keep(kept, 100);
    // The coming words begin where the kept ones end: five kept words from position 100 put them
    // at 105.
    EXPECT_EQ(aloud.readInstead(aloudWords(c.coming), 100 + kept.size()), c.instead);
}

// An empty last field means that the verse shown stands. Spoken words come in lower case without
// punctuation, so "lord for ever" has to match "LORD for ever:" in kTexts.
INSTANTIATE_TEST_SUITE_P(
    Readings, ReadAloudCaseTest,
    ::testing::Values(
        AloudCase{"TheCitedChaptersVerse", "", "trust ye in the lord for ever",
                  aloudAt("Isaiah", 26, 4)},
        AloudCase{"AcrossALineKept", "trust ye in the lord", "for ever for in the lord jehovah",
                  aloudAt("Isaiah", 26, 4)},
        AloudCase{"AReadingsVerse", "", "Thou preparest a table before me",
                  aloudAt("Psalms", 23, 4)},
        AloudCase{"TheVerseShownStands", "", "rejoice in the lord alway and again i say", {}},
        AloudCase{"ReadingOnIntoTheNextChangesNothing",
                  "rejoice in the lord alway",
                  "let your moderation be known unto all men",
                  {}},
        AloudCase{"WordsOfNoVerseChangeNothing", "", "and that is the whole of it friends", {}},
        AloudCase{"OneTellingWordIsNotClear", "", "for ever and ever amen", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadAloudTest, TextsOfAnEarlierWatchAreNotTaken) {
    ReadAloud aloud;
    aloud.watch(kShown, kChapters, 0);
    const quint64 first = aloud.generation();
    aloud.watch(aloudAt("Isaiah", 26, 3), kChapters, 5);
    // The second watch() has moved the generation on, so texts that arrive late for the first are
    // dropped. Without texts, even words that fit Isaiah 26:4 decide nothing.
    aloud.setTexts(first, kTexts);
    EXPECT_FALSE(aloud.hasTexts());
    EXPECT_FALSE(aloud.readInstead(aloudWords("trust ye in the lord for ever"), 5));
    aloud.stop();
    EXPECT_FALSE(aloud.watching());
}

TEST(ReadAloudTest, OnlyTheWordsAfterTheVerseWentUpAreCompared) {
    ReadAloud aloud;
    aloud.watch(kShown, kChapters, 10, aloudWords("trust ye in the lord for ever then verse"), 2);
    aloud.setTexts(aloud.generation(), kTexts);
    // The nine words start at position 2, so "verse" is at 10, where the watch begins, and the
    // quotation before it is left out.
    EXPECT_EQ(aloud.said({}, 10), QStringList{QStringLiteral("verse")});
    EXPECT_FALSE(aloud.readInstead({}, 10));
    // A verse and a half read aloud, then the watch is spent.
    EXPECT_FALSE(aloud.spent(10 + ReadAloud::kMostWords - 1));
    // Counted from the watch's own 10, not from the line's start at 2, and the limit itself
    // already counts as spent.
    EXPECT_TRUE(aloud.spent(10 + ReadAloud::kMostWords));
}

} // namespace
} // namespace qv::speech_reading
