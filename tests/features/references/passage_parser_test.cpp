/*
 * Table-driven checks of two readers of Bible references: parsePassage, which accepts only a
 * complete reference, and parsePartialReference, which makes what it can of text still being
 * typed. A table row carries a case name, the input and the expected optional result, and one
 * TEST_P body per table compares the parser's answer with it. The PrintTo overloads sit in the
 * namespaces of the types they print, because googletest finds them by argument-dependent lookup.
 * The helpers ref and partial keep the rows short by building the expected structs.
 */
#include "features/references/passage_parser.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qv::references {

// Readable failures instead of byte dumps.
void PrintTo(const PassageRef& r, std::ostream* os) {
    *os << r.book.toStdString() << ' ' << r.chapter << ':' << r.verseStart << '-' << r.verseEnd;
}

void PrintTo(const PartialRef& r, std::ostream* os) {
    *os << r.book.toStdString() << ' ' << r.chapter << ':' << r.verse
        << (r.hasNumbers ? " numbers" : " no numbers")
        << " completion=" << (r.completion ? r.completion->toStdString() : "none");
}

} // namespace qv::references

namespace {

using namespace qv::references;

// A row of the parsePassage table. The name ends up in the test's name, so it has to be unique
// within the table and made of letters, digits or underscores.
struct PassageCase {
    const char* name;
    QString text;
    // nullopt means that the whole text is refused; a reading with some parts left out is not a
    // possible result here.
    std::optional<PassageRef> expected;
};

// The quotes make empty and blank inputs visible in a failure message.
void PrintTo(const PassageCase& c, std::ostream* os) {
    *os << '"' << c.text.toStdString() << '"';
}

// A value-parameterised suite is tied to one parameter type, so the two tables need a suite each.
// Both can still use the prefix Cases, since it is combined with the suite name.
class ParsePassageTest : public ::testing::TestWithParam<PassageCase> {};

TEST_P(ParsePassageTest, ReadsCompleteReferences) {
    EXPECT_EQ(parsePassage(GetParam().text), GetParam().expected) << GetParam().text.toStdString();
}

// A single verse is written with start equal to end, so 3:16 becomes chapter 3, verses 16 to 16.
PassageRef ref(const char* book, int chapter, int start, int end) {
    return PassageRef{QString::fromUtf8(book), chapter, start, end};
}

const std::optional<PassageRef> noRef = std::nullopt;

// A range covers at most seven verses: 16-30 ends at 16 + 6 = 22. An end before the start falls
// back to the start, so 16-12 gives 16-16, and a chapter alone means verse 1. RangeNearIntMax
// guards the cap itself, because 2147483646 + 6 does not fit a 32-bit int. A number too long for
// an int refuses the whole text, whether it is chapter, verse or end. Chapter 99 of John passes
// since the book's length is not checked, but 0 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsePassageTest,
    ::testing::Values(
        PassageCase{"ColonVerse", "John 3:16", ref("John", 3, 16, 16)},
        PassageCase{"BlankVerse", "john 3 16", ref("John", 3, 16, 16)},
        PassageCase{"PointVerseUpperCase", "JOHN 3.16", ref("John", 3, 16, 16)},
        PassageCase{"CommaVerse", "john 3,16", ref("John", 3, 16, 16)},
        PassageCase{"ChapterOnly", "john 3", ref("John", 3, 1, 1)},
        PassageCase{"Range", "john 3:16-18", ref("John", 3, 16, 18)},
        PassageCase{"RangeCappedAtSevenVerses", "john 3:16-30", ref("John", 3, 16, 22)},
        PassageCase{"BackwardRangeIsOneVerse", "john 3:16-12", ref("John", 3, 16, 16)},
        PassageCase{"EnDashRange", "rom 8:28–30", ref("Romans", 8, 28, 30)},
        PassageCase{"EmDashRangeWithBlanks", "rom 8 : 28 — 30", ref("Romans", 8, 28, 30)},
        PassageCase{"SpokenWithRange", "john three sixteen to eighteen", ref("John", 3, 16, 18)},
        PassageCase{"SpokenMixedCase", "  John Three Sixteen ", ref("John", 3, 16, 16)},
        PassageCase{"FirstIsNoNumberWord", "first corinthians 13 4", noRef},
        PassageCase{"NumberedAlias", "1 cor 13 4", ref("1 Corinthians", 13, 4, 4)},
        PassageCase{"NumberedAliasNoSpace", "2kgs 5:1", ref("2 Kings", 5, 1, 1)},
        PassageCase{"NumberedCanonical", "1 John 4:8", ref("1 John", 4, 8, 8)},
        PassageCase{"OneJohnNoSpaceIsNoBook", "1john 4:8", noRef},
        PassageCase{"OfInTheName", "song of songs 2 4", ref("Song of Solomon", 2, 4, 4)},
        PassageCase{"CanonicalWithOf", "Song of Solomon 1:2", ref("Song of Solomon", 1, 2, 2)},
        PassageCase{"AmbiguousBook", "jo 3 16", noRef}, PassageCase{"ChapterZero", "john 0", noRef},
        PassageCase{"VerseZero", "john 3:0", noRef},
        PassageCase{"ChapterNotCheckedAgainstBook", "john 99", ref("John", 99, 1, 1)},
        PassageCase{"ThirtyDigitChapter", "john 123456789012345678901234567890", noRef},
        PassageCase{"ThirtyDigitVerse", "john 3:123456789012345678901234567890", noRef},
        PassageCase{"ThirtyDigitEndVerse", "john 3:16-123456789012345678901234567890", noRef},
        PassageCase{"RangeNearIntMax", "john 3:2147483646-2147483647",
                    ref("John", 3, 2147483646, 2147483647)},
        PassageCase{"TrailingWords", "john 3:16 please", noRef},
        PassageCase{"UnknownBook", "foo 3:16", noRef},
        PassageCase{"PhraseWithoutNumbers", "for god so loved the world", noRef},
        PassageCase{"Empty", "", noRef}, PassageCase{"Blank", "   ", noRef}),
    [](const auto& info) { return std::string(info.param.name); });

struct PartialCase {
    const char* name;
    QString text;
    // When set, text that fits several books is refused instead of going to the first one: "jo 3
    // 16" gives Joshua 3:16 without it and nothing with it. The alias "jn" is read as John even
    // then.
    bool strict;
    std::optional<PartialRef> expected;
};

void PrintTo(const PartialCase& c, std::ostream* os) {
    *os << '"' << c.text.toStdString() << '"' << (c.strict ? " strict" : "");
}

class ParsePartialTest : public ::testing::TestWithParam<PartialCase> {};

TEST_P(ParsePartialTest, ReadsWhatIsBeingTyped) {
    const PartialCase& c = GetParam();
    EXPECT_EQ(parsePartialReference(c.text, c.strict), c.expected) << c.text.toStdString();
}

// The completion is the rest of the book's name after the typed letters, and missingChapter is a
// typed chapter that the book does not have. Both default to nullopt, so a row names them only
// where the parser must report one.
PartialRef partial(const char* book, int chapter, int verse, bool hasNumbers,
                   std::optional<QString> completion = std::nullopt,
                   std::optional<int> missingChapter = std::nullopt) {
    // The fields are filled by position, so this order has to follow the declaration of
    // PartialRef. Chapter and verse are both int, and swapping them would still compile.
    return PartialRef{QString::fromUtf8(book), chapter, verse, hasNumbers, completion,
                      missingChapter};
}

const std::optional<PartialRef> noPartial = std::nullopt;

// Chapter and verse are 1 until typed, and hasNumbers tells a typed 1 from a default. "1 co"
// completes with "rinthians", but "gn" completes nothing because Genesis does not begin with it.
// "john 99" is lowered to the last chapter, 21, and keeps 99 in missingChapter, while "eph 6" is
// exactly the last chapter and reports none. Zeros are raised to 1 and numbers after the verse are
// dropped, but a word after a number refuses the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsePartialTest,
    ::testing::Values(
        PartialCase{"OneLetterNoCompletion", "g", false, partial("Genesis", 1, 1, false)},
        PartialCase{"GhostCompletion", "ge", false, partial("Genesis", 1, 1, false, "nesis")},
        PartialCase{"CompletionKeepsCanonicalCase", "1 co", false,
                    partial("1 Corinthians", 1, 1, false, "rinthians")},
        PartialCase{"AmbiguousTakesFirst", "jo", false, partial("Joshua", 1, 1, false, "shua")},
        PartialCase{"AliasThatIsAPrefix", "psa", false, partial("Psalms", 1, 1, false, "lms")},
        PartialCase{"AliasThatIsNoPrefix", "gn", false, partial("Genesis", 1, 1, false)},
        PartialCase{"FullNameNoCompletion", "John", false, partial("John", 1, 1, false)},
        PartialCase{"MultiWordName", "song of s", false,
                    partial("Song of Solomon", 1, 1, false, "olomon")},
        PartialCase{"ChapterOnly", "rom 8", false, partial("Romans", 8, 1, true)},
        PartialCase{"ChapterAndVerse", "psa 23 4", false, partial("Psalms", 23, 4, true)},
        PartialCase{"ColonAndPoint", "John 3:16", false, partial("John", 3, 16, true)},
        PartialCase{"AmbiguousWithNumbers", "jo 3 16", false, partial("Joshua", 3, 16, true)},
        PartialCase{"StrictRefusesAmbiguous", "jo 3 16", true, noPartial},
        PartialCase{"StrictTakesAlias", "jn 3 16", true, partial("John", 3, 16, true)},
        PartialCase{"ChapterClampedToBook", "john 99", false,
                    partial("John", 21, 1, true, std::nullopt, 99)},
        PartialCase{"LastChapterIsNoMissingOne", "eph 6", false, partial("Ephesians", 6, 1, true)},
        PartialCase{"ChapterPastTheLast", "Ephesians 7", false,
                    partial("Ephesians", 6, 1, true, std::nullopt, 7)},
        PartialCase{"ChapterZeroRaised", "john 0 0", false, partial("John", 1, 1, true)},
        PartialCase{"ExtraNumbersIgnored", "john 3 16 17", false, partial("John", 3, 16, true)},
        PartialCase{"TrailingWord", "rom 8 x", false, noPartial},
        PartialCase{"WordAfterNumber", "john 3 is", false, noPartial},
        PartialCase{"DigitAlone", "1", false, noPartial},
        PartialCase{"NumberedBook", "3 john 1 4", false, partial("3 John", 1, 4, true)},
        PartialCase{"DigitBeforeDigit", "1 2 john", false, noPartial},
        PartialCase{"UnknownBook", "xyz 3", false, noPartial},
        PartialCase{"ThirtyDigitChapter", "john 123456789012345678901234567890", false, noPartial},
        PartialCase{"ThirtyDigitVerse", "john 3 123456789012345678901234567890", false, noPartial},
        PartialCase{"Empty", "", false, noPartial},
        PartialCase{"OnlySeparators", " :., ", false, noPartial}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
