/*
 * Checks the lookup tables and text helpers that turn typed or spoken Bible references into book
 * names and numbers. Book tests compare the name, chapter, alias and short-form tables with each
 * other and with a second alias list kept here, then run the strict and the prefix resolver on the
 * same inputs to show where they differ. Number tests follow the path of spoken text: words become
 * digits, the text is split into tokens, and neighbouring tokens are folded into one value along
 * with the count of tokens used up.
 */
#include "features/references/bible_book_maps.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <vector>

namespace {

using namespace qv::references;

// The alias table written out again by book, so a slip in either copy shows.
const std::map<QString, std::vector<QString>>& expectedAliases() {
    // Built once on first use, so the returned reference stays valid. The map sorts by name, so
    // loops over it start at "1 Chronicles", not Genesis.
    static const std::map<QString, std::vector<QString>> table = {
        {"Genesis", {"gen", "gn"}},
        {"Exodus", {"exo", "ex", "exod"}},
        {"Leviticus", {"lev", "lv"}},
        {"Numbers", {"num", "nu"}},
        {"Deuteronomy", {"deut", "dt", "deu"}},
        {"Joshua", {"josh", "jos", "jsh"}},
        {"Judges", {"judg", "jdg", "jdgs"}},
        {"Ruth", {"rth", "ru"}},
        {"1 Samuel", {"1 sam", "1sam", "1 sa", "1sa"}},
        {"2 Samuel", {"2 sam", "2sam", "2 sa", "2sa"}},
        {"1 Kings", {"1 kgs", "1kgs", "1 ki", "1ki"}},
        {"2 Kings", {"2 kgs", "2kgs", "2 ki", "2ki"}},
        {"1 Chronicles", {"1 chr", "1 ch", "1chr"}},
        {"2 Chronicles", {"2 chr", "2 ch", "2chr"}},
        {"Ezra", {"ezr"}},
        {"Nehemiah", {"neh", "ne"}},
        {"Esther", {"est", "esth"}},
        {"Job", {"jb"}},
        {"Psalms", {"ps", "psa", "psalm", "pss"}},
        {"Proverbs", {"pr", "prv", "prov"}},
        {"Ecclesiastes", {"ec", "ecc", "eccl", "eccles", "ecclesestes"}},
        {"Song of Solomon", {"sos", "ssol", "sng", "song", "song of songs"}},
        {"Isaiah", {"isa", "is"}},
        {"Jeremiah", {"jer", "je"}},
        {"Lamentations", {"lam", "la"}},
        {"Ezekiel", {"eze", "ezk", "ezek"}},
        {"Daniel", {"dan", "dn"}},
        {"Hosea", {"hos"}},
        {"Joel", {"jl", "joe"}},
        {"Amos", {"am", "amo"}},
        {"Obadiah", {"oba", "ob"}},
        {"Jonah", {"jon", "jnh"}},
        {"Micah", {"mic", "mi"}},
        {"Nahum", {"nah", "na"}},
        {"Habakkuk", {"hab", "hb"}},
        {"Zephaniah", {"zep", "zeph"}},
        {"Haggai", {"hag", "hg"}},
        {"Zechariah", {"zec", "zech"}},
        {"Malachi", {"mal", "ml"}},
        {"Matthew", {"mat", "mt", "matt"}},
        {"Mark", {"mar", "mk", "mrk"}},
        {"Luke", {"lu", "lk", "luk"}},
        {"John", {"jn", "joh", "jhn"}},
        {"Acts", {"act", "ac"}},
        {"Romans", {"rom", "ro", "rm"}},
        {"1 Corinthians", {"1 cor", "1cor", "1 co", "1co"}},
        {"2 Corinthians", {"2 cor", "2cor", "2 co", "2co"}},
        {"Galatians", {"gal", "ga"}},
        {"Ephesians", {"eph", "ep"}},
        {"Philippians", {"phi", "phil", "php"}},
        {"Colossians", {"col"}},
        {"1 Thessalonians", {"1 thes", "1thes", "1 th", "1th"}},
        {"2 Thessalonians", {"2 thes", "2thes", "2 th", "2th"}},
        {"1 Timothy", {"1 tim", "1tim", "1 ti", "1ti"}},
        {"2 Timothy", {"2 tim", "2tim", "2 ti", "2ti"}},
        {"Titus", {"tit"}},
        {"Philemon", {"phm", "phlm"}},
        {"Hebrews", {"heb"}},
        {"James", {"jas", "jm"}},
        {"1 Peter", {"1 pet", "1pet", "1 pe", "1pe"}},
        {"2 Peter", {"2 pet", "2pet", "2 pe", "2pe"}},
        {"1 John", {"1 jn", "1jn", "1 jo", "1jo"}},
        {"2 John", {"2 jn", "2jn", "2 jo", "2jo"}},
        {"3 John", {"3 jn", "3jn", "3 jo", "3jo"}},
        {"Jude", {"jud", "jde"}},
        {"Revelation", {"rev", "rv", "re"}},
    };
    return table;
}

TEST(BibleBooksTest, SixtySixCanonicalNamesInOrderWithChaptersAndCompactForms) {
    const QStringList& books = bibleBooks();
    ASSERT_EQ(books.size(), 66);
    EXPECT_EQ(books.first(), "Genesis");
    EXPECT_EQ(books[18], "Psalms");
    EXPECT_EQ(books[21], "Song of Solomon");
    EXPECT_EQ(books[39], "Matthew");
    EXPECT_EQ(books.last(), "Revelation");
    EXPECT_EQ(books.indexOf("1 John"), 61);

    int totalChapters = 0;
    for (const QString& book : books) {
        ASSERT_TRUE(bookChapterCounts().contains(book)) << book.toStdString();
        ASSERT_TRUE(compactBookNames().contains(book)) << book.toStdString();
        totalChapters += bookChapterCounts().value(book);
    }
    // The loop above only proves that no book is absent; an extra entry under a misspelt name
    // would pass it, so the sizes are checked too.
    EXPECT_EQ(bookChapterCounts().size(), 66);
    EXPECT_EQ(compactBookNames().size(), 66);
    EXPECT_EQ(totalChapters, 1189);
    EXPECT_EQ(bookChapterCounts().value("Psalms"), 150);
    EXPECT_EQ(bookChapterCounts().value("Obadiah"), 1);
    EXPECT_EQ(bookChapterCounts().value("John"), 21);
}

TEST(BibleBooksTest, EveryOneOf179AliasesMapsToItsBook) {
    int listed = 0;
    for (const auto& [book, keys] : expectedAliases()) {
        ASSERT_TRUE(bibleBooks().contains(book)) << book.toStdString();
        for (const QString& key : keys) {
            ++listed;
            EXPECT_EQ(bookAliases().value(key), book) << key.toStdString();
            EXPECT_EQ(resolveBook(key), book) << key.toStdString();
            // Aliases must win over prefixes even in the prefix resolver: "jud" also begins
            // Judges, which comes earlier in the list, but has to give Jude.
            EXPECT_EQ(resolveBookPrefix(key), book) << key.toStdString();
        }
    }
    // The first total guards the table in this test, the second the one under test, where an alias
    // added without being listed here would otherwise go unnoticed.
    EXPECT_EQ(listed, 179);
    EXPECT_EQ(bookAliases().size(), 179);
    // Full names are kept out of the alias table, so the resolvers have to match them against the
    // book list itself.
    for (const QString& book : bibleBooks())
        EXPECT_FALSE(bookAliases().contains(book.toLower())) << book.toStdString();
}

// One input with the expected answer of each resolver: strict for resolveBook(), prefix for
// resolveBookPrefix(). An empty optional means that no book is found.
struct BookCase {
    const char* name;
    QString text;
    std::optional<QString> strict;
    std::optional<QString> prefix;
};

// GoogleTest finds this by argument-dependent lookup and prints the typed text on failure instead
// of the raw bytes of the struct.
void PrintTo(const BookCase& c, std::ostream* os) {
    *os << '"' << c.text.toStdString() << '"';
}

class ResolveBookTest : public ::testing::TestWithParam<BookCase> {};

TEST_P(ResolveBookTest, ResolvesAsTyped) {
    const BookCase& c = GetParam();
    EXPECT_EQ(resolveBook(c.text), c.strict);
    EXPECT_EQ(resolveBookPrefix(c.text), c.prefix);
}

const std::optional<QString> none = std::nullopt;

// The strict resolver accepts a prefix only if it fits a single book, as "philem" does; "jo" fits
// Joshua, Job, Joel, Jonah and John, so it yields nothing. The prefix resolver takes the first fit
// in book order, here Joshua. Blank input must give nothing from either, although an empty prefix
// would fit every name. The case names become test name suffixes, so they must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveBookTest,
    ::testing::Values(BookCase{"CanonicalAnyCase", "jOhN", "John", "John"},
                      BookCase{"BlankRunsAndPaddingFold", " 1   Sam ", "1 Samuel", "1 Samuel"},
                      BookCase{"AliasWithoutSpace", "1sam", "1 Samuel", "1 Samuel"},
                      BookCase{"AliasWithSpaceAndCase", "Song of Songs", "Song of Solomon",
                               "Song of Solomon"},
                      BookCase{"SingularPsalm", "psalm", "Psalms", "Psalms"},
                      BookCase{"AmbiguousJoOnlyWithPrefix", "jo", none, "Joshua"},
                      BookCase{"UnambiguousPrefix", "philem", "Philemon", "Philemon"},
                      BookCase{"OneJohnWithoutSpaceIsNothing", "1john", none, none},
                      BookCase{"OneJWithSpace", "1 j", "1 John", "1 John"},
                      BookCase{"PIsPsalmsFirst", "p", none, "Psalms"},
                      BookCase{"CanonicalWinsOverPrefix", "job", "Job", "Job"},
                      BookCase{"TabsAndNoBreakSpaces", "song\tof\u00a0solomon", "Song of Solomon",
                               "Song of Solomon"},
                      BookCase{"UnknownName", "xyz", none, none}, BookCase{"Empty", "", none, none},
                      BookCase{"AllBlank", " \t\n ", none, none}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberWordsTest, TwentyEightWordsWithoutZeroOrCompounds) {
    // The count fits one to nineteen (19), the tens from twenty to ninety (8) and hundred (1).
    EXPECT_EQ(numberWords().size(), 28);
    EXPECT_EQ(numberWords().value("one"), "1");
    EXPECT_EQ(numberWords().value("nineteen"), "19");
    EXPECT_EQ(numberWords().value("ninety"), "90");
    EXPECT_EQ(numberWords().value("hundred"), "100");
    EXPECT_FALSE(numberWords().contains("zero"));
    EXPECT_FALSE(numberWords().contains("twenty-five"));
}

TEST(NumberWordsTest, ReplaceNumberWords) {
    // Matching is case-sensitive and covers whole words, so "Three" and "someone" stay. Runs of
    // blanks and tabs shrink to one space, but a blank at either end is kept.
    EXPECT_EQ(replaceNumberWords("John Three sixteen"), "John Three 16");
    EXPECT_EQ(replaceNumberWords("one  hundred"), "1 100");
    EXPECT_EQ(replaceNumberWords("twenty\tfive"), "20 5");
    EXPECT_EQ(replaceNumberWords(" one two "), " 1 2 ");
    EXPECT_EQ(replaceNumberWords("someone tenth"), "someone tenth");
    EXPECT_EQ(replaceNumberWords(""), "");
}

// Splitting on a single space is enough because replaceNumberWords() has already collapsed blank
// runs; empty tokens in between would shift the indices used by the fold cases.
QStringList digitTokens(const QString& spoken) {
    return replaceNumberWords(spoken).split(u' ');
}

// The index counts tokens after splitting, from 0. When there is no value, consumed is 0, so a
// caller can tell that nothing was read.
struct FoldCase {
    const char* name;
    QString tokens;
    int index;
    std::optional<int> value;
    int consumed;
};

void PrintTo(const FoldCase& c, std::ostream* os) {
    *os << '"' << c.tokens.toStdString() << "\" from " << c.index;
}

class FoldTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldTest, FoldsAsSpoken) {
    const FoldCase& c = GetParam();
    const QStringList tokens = digitTokens(c.tokens);
    EXPECT_EQ(foldCompoundNumber(tokens, c.index), c.value);
    EXPECT_EQ(foldConsumed(tokens, c.index), c.consumed);
}

// A follower is added only if it fits below the part before it: 100 20 3 gives 123, but 30 10
// stops at 30 and 15 3 at 15. A zero adds nothing yet counts as consumed and leaves the units
// place open, so 20 0 5 gives 25 from 3 tokens. As a starting token, zero gives no value.
// 2147483600 + 99 would be 2147483699, above the int maximum of 2147483647, so the walk ends
// before adding it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoldTest,
    ::testing::Values(
        FoldCase{"TwentyFive", "twenty five", 0, 25, 2},
        FoldCase{"TensThenUnitThenMore", "20 3 4", 0, 23, 2},
        FoldCase{"HundredTwentyThree", "100 20 3", 0, 123, 3},
        FoldCase{"HundredNineteen", "hundred nineteen", 0, 119, 2},
        // "one" stays alone: a spoken one hundred is not folded, and "and" ends the walk.
        FoldCase{"OneHundredAndNineteenFromOne", "one hundred and nineteen", 0, 1, 1},
        FoldCase{"OneHundredAndNineteenFromHundred", "one hundred and nineteen", 1, 100, 1},
        FoldCase{"ThirtyTenStops", "30 10", 0, 30, 1},
        FoldCase{"FifteenThreeStops", "15 3", 0, 15, 1},
        FoldCase{"ZeroAfterTensIsTaken", "20 0 5", 0, 25, 3},
        FoldCase{"ZeroIsNoNumber", "0", 0, std::nullopt, 0},
        FoldCase{"WordIsNoNumber", "john 3", 0, std::nullopt, 0},
        FoldCase{"FromTheMiddle", "john chapter twenty one", 2, 21, 2},
        FoldCase{"PastTheEnd", "20", 1, std::nullopt, 0},
        FoldCase{"NegativeIndex", "20", -1, std::nullopt, 0},
        FoldCase{"NegativeValue", "-5", 0, std::nullopt, 0},
        FoldCase{"TooLongForAnInt", "123456789012345678901234567890", 0, std::nullopt, 0},
        FoldCase{"SumNeverOverflows", "2147483600 99", 0, 2147483600, 1},
        FoldCase{"NegativeFollowerEndsTheWalk", "100 -50", 0, 100, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompactBookTest, CanonicalNamesGetShortFormsOthersUnchanged) {
    EXPECT_EQ(compactBook("Psalms"), "Ps");
    EXPECT_EQ(compactBook("Exodus"), "Exod");
    EXPECT_EQ(compactBook("1 Kings"), "1 Kgs");
    EXPECT_EQ(compactBook("Philemon"), "Phlm");
    EXPECT_EQ(compactBook("3 John"), "3 Jn");
    // "Psalm" resolves as an alias elsewhere, but the short form is looked up by canonical name
    // only, so it comes back unchanged.
    EXPECT_EQ(compactBook("Psalm"), "Psalm");
    EXPECT_EQ(compactBook(""), "");
}

} // namespace
