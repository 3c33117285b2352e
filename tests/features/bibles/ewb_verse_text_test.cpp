/*
 * Checks the text rules that turn a raw verse slice into displayable text, along with two small
 * lookups for book names and release years. Cleaning splits a slice into a carry, the closing
 * punctuation that belongs to the verse before, and a body, from which markers are removed.
 * Scrubbing tidies a body alone, and boundary repair moves letters or digits cut off by a wrong
 * slice back to the previous verse. The rules are mostly held in tables, and each row's rule text
 * names the failing case.
 */
#include "features/bibles/ewb_verse_text.h"

#include <gtest/gtest.h>

using namespace qv::bibles;

namespace {

// One slice with its expected split. firstOfBook switches on the drop-cap rule, and carry is empty
// when the slice starts with its own text.
struct CleanCase {
    const char* rule;
    QString slice;
    bool firstOfBook;
    QString carry;
    QString body;
};

// The order of the rows follows the path through a slice: junk and closing marks at the front
// first, then leading markers, then the inside and the end of the body. A quote mark is carry only
// when a blank or the end of the slice follows it; before a letter it opens this verse and stays.
TEST(EwbVerseTextTest, CleanSplitsCarryAndStripsMarkers) {
    // Two rows worth tracing: "\3:4\-->> Behold" loses the verse marker, then the arrow, then the
    // quote marker and blank, so removal has to repeat until nothing matches. "#IIn the beginning"
    // loses the mark and one of the doubled capitals, but only in a book's first verse.
    const std::vector<CleanCase> cases = {
        {"full stop and blank close the previous verse", ". And God said", false, ".",
         "And God said"},
        {"straight double quote before a blank closes the previous verse", "\" Then he answered",
         false, "\"", "Then he answered"},
        {"a quote that opens this verse stays", "\"Come and see", false, "", "\"Come and see"},
        {"a lone quote is all carry", "'", false, "'", ""},
        {"closing marks of every kind carry", QStringLiteral("?)\u201D\u2014 Then"), false,
         QStringLiteral("?)\u201D\u2014"), "Then"},
        {"control characters, dollar and replacement characters lead nothing",
         QStringLiteral("\x01$\uFFFD. Now"), false, ".", "Now"},
        {"leading verse marker with closing backslash", "\\1:1\\In the beginning", false, "",
         "In the beginning"},
        {"leading verse marker without closing backslash", "\\12:3Then", false, "", "Then"},
        {"verse marker inside the text goes too", "In the \\1:1\\ beginning", false, "",
         "In the beginning"},
        {"arrow marker", "-->Behold", false, "", "Behold"},
        {"quote marker", "> Behold", false, "", "Behold"},
        {"dashes and blanks", "-- Behold", false, "", "Behold"},
        {"stars and blanks", "** Behold", false, "", "Behold"},
        {"brace and blank", "{ Behold", false, "", "Behold"},
        {"markers are removed repeatedly", "\\3:4\\-->> Behold", false, "", "Behold"},
        {"mark and doubled capital of a book's first verse", "#IIn the beginning", true, "",
         "In the beginning"},
        {"mark and one capital of a book's first verse", "#In the beginning", true, "",
         "In the beginning"},
        {"first verse starting with a letter is unchanged", "In the beginning", true, "",
         "In the beginning"},
        {"the drop-cap rule never applies to other verses", "#IIn the beginning", false, "",
         "#IIn the beginning"},
        {"backtick opening becomes a left single quote", "`Tis so", false, "",
         QStringLiteral("\u2018Tis so")},
        {"starred words become bracketed", "God *was* good", false, "", "God [was] good"},
        {"lone asterisk and vertical bars disappear", "a * b|c |d", false, "", "a bc d"},
        {"trailing white space goes", "Amen.  \r\n", false, "", "Amen."},
        {"only carry leaves an empty body", ". \r\n", false, ".", ""},
    };
    for (const CleanCase& c : cases) {
        SCOPED_TRACE(c.rule);
        const auto cleaned = cleanEwbVerseText(c.slice, c.firstOfBook);
        EXPECT_EQ(cleaned.carry, c.carry);
        EXPECT_EQ(cleaned.body, c.body);
    }
}

TEST(EwbVerseTextTest, ScrubFollowsItsOrder) {
    // A control character inside the body becomes a blank and is not deleted, as deleting it would
    // join the two words around it.
    EXPECT_EQ(scrubEwbVerseBody(QStringLiteral("a\bb")), "a b");
    // Stars around a blank-led run are not a bracketed word; both stars vanish.
    EXPECT_EQ(scrubEwbVerseBody("x * y* z"), "x y z");
    // Each pair of stars is matched on its own; a match reaching from the first star to the last
    // would give one bracket around both words.
    EXPECT_EQ(scrubEwbVerseBody("*one* and *two*"), "[one] and [two]");
    // The marker goes and the run of three blanks shrinks to one.
    EXPECT_EQ(scrubEwbVerseBody("\\2:3\\a   b"), "a b");
}

// The end of one verse and the start of the next, before and after the repair. Rows with equal
// pairs state that nothing may move.
struct BoundaryCase {
    const char* rule;
    QString previous, body;
    QString newPrevious, newBody;
};

// In the rows that move text, the fragment is joined without a blank and the blank after it is
// dropped: "and sai" and "d unto" become "and said" and "unto". A lone a or i stays because it can
// be a word of its own, and a previous verse that ends in a full stop is complete and takes
// nothing back.
TEST(EwbVerseTextTest, BoundaryRepairMovesSplitWordsBack) {
    const std::vector<BoundaryCase> cases = {
        {"rule 1: capitals move back", "the LO", "RD is good", "the LORD", "is good"},
        {"rule 2: a lower-case letter moves back", "and sai", "d unto", "and said", "unto"},
        {"rule 3: a digit moves back", "about 1", "2 Men", "about 12", "Men"},
        {"rule 4: a letter before a capital", "the wor", "d God", "the word", "God"},
        {"the word a is not moved", "and he", "a man", "and he", "a man"},
        {"the word i is not moved", "and he", "i said", "and he", "i said"},
        {"nothing when the previous verse is closed", "the end.", "d unto", "the end.", "d unto"},
        {"rule 1 needs two capitals before", "the L", "ORD is", "the L", "ORD is"},
    };
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(c.rule);
        // The repair changes both strings in place, so it gets copies of the constant table row.
        QString previous = c.previous, body = c.body;
        repairEwbVerseBoundary(previous, body);
        EXPECT_EQ(previous, c.newPrevious);
        EXPECT_EQ(body, c.newBody);
    }
}

// Matching is exact, including case: "Salmos" is mapped but "salmos" is not. A name without a
// mapping comes back unchanged, so callers get no sign that it was unknown.
TEST(EwbVerseTextTest, BookNamesMapExactly) {
    EXPECT_EQ(canonicaliseBookName("Salmos"), "Psalms");
    EXPECT_EQ(canonicaliseBookName("salmos"), "salmos");
    EXPECT_EQ(canonicaliseBookName(QStringLiteral("Génesis")), "Genesis");
    EXPECT_EQ(canonicaliseBookName("Genesis"), "Genesis");
    EXPECT_EQ(canonicaliseBookName("Psalm"), "Psalms");
    EXPECT_EQ(canonicaliseBookName("Song of Songs"), "Song of Solomon");
    EXPECT_EQ(canonicaliseBookName("3 Juan"), "3 John");
    EXPECT_EQ(canonicaliseBookName("Job"), "Job");
}

// Unlike book names, abbreviations match in any case. An unknown one gives 0, which callers must
// treat as no year.
TEST(EwbVerseTextTest, ReleaseYearsByAbbreviationInAnyCase) {
    EXPECT_EQ(ewbReleaseYear("kjv"), 1611);
    EXPECT_EQ(ewbReleaseYear("NKJV"), 1982);
    EXPECT_EQ(ewbReleaseYear("Esv"), 2001);
    EXPECT_EQ(ewbReleaseYear("XYZ"), 0);
}

} // namespace
