/*
 * Checks how tag words are found in a verse and how the verse is then cut at them. Placement gives
 * half-open letter ranges sorted by position, each with its tag's index in the input list;
 * segmentation turns these into consecutive pieces, with -1 for untagged text. Brackets have to be
 * stripped first, since the ranges count letters of the stripped text.
 */
#include "features/verses/widgets/verse_tag_placement.h"

#include "features/verses/widgets/kjv_formatted_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qv::verses {
// The printers sit in the types' own namespace because the test library finds them there by
// argument-dependent lookup.
void PrintTo(const TagPlacement& p, std::ostream* os) {
    *os << '[' << p.start << ',' << p.end << ")#" << p.tagIndex;
}
void PrintTo(const TagSegment& s, std::ostream* os) {
    *os << '"' << s.text.toStdString() << "\"#" << s.tagIndex;
}
} // namespace qv::verses

namespace {

using namespace qv::verses;
using Placements = std::vector<TagPlacement>;
using Segments = std::vector<TagSegment>;

TEST(PlaceVerseTags, RepeatedWordTakesNextFreeOccurrenceEvenInsideALongerWord) {
    const QString text = QStringLiteral("there is the light");
    // The first "the" takes letters 0 to 3 of "there". "The " is trimmed, matched without regard
    // to case and moves on to 9 to 12.
    EXPECT_EQ(placeVerseTags(text, {"the", "The "}), (Placements{{0, 3, 0}, {9, 12, 1}}));
}

TEST(PlaceVerseTags, SkipsBlankAndMissingWordsAndSortsByPosition) {
    const QString text = QStringLiteral("For God so loved the world");
    // Indexes count the skipped words too: "GOD" is 3 although "  " and "angel" found no place.
    EXPECT_EQ(placeVerseTags(text, {"world", "  ", "angel", "GOD", "so loved"}),
              (Placements{{4, 7, 3}, {8, 16, 4}, {21, 26, 0}}));
}

TEST(PlaceVerseTags, OverlapMovesALaterTagFurtherOn) {
    // "loved" holds "love": the second tag must not share its letters.
    const QString text = QStringLiteral("loved and love");
    EXPECT_EQ(placeVerseTags(text, {"loved", "love"}), (Placements{{0, 5, 0}, {10, 14, 1}}));
    // No free occurrence left: dropped.
    EXPECT_EQ(placeVerseTags(QStringLiteral("loved"), {"loved", "love"}), (Placements{{0, 5, 0}}));
}

TEST(TagSegments, RebuildsTheVerseInOrderWithWordsAsWritten) {
    const QString text = kjvStripBrackets(
        QStringLiteral("For God so loved the world, that he gave his only begotten Son, that "
                       "whosoever believeth in him should not perish, but have everlasting "
                       "life."));
    const auto placements = placeVerseTags(text, {"loved", "god", "world", "[gave]"});
    const auto segments = tagSegments(text, placements);
    EXPECT_EQ(
        Segments(segments.begin(), segments.begin() + 6),
        (Segments{
            {"For ", -1}, {"God", 1}, {" so ", -1}, {"loved", 0}, {" the ", -1}, {"world", 2}}));
    QString joined;
    for (const auto& s : segments)
        joined += s.text;
    // Joining the pieces must give back the text, so no letter is lost or doubled at a cut.
    EXPECT_EQ(joined, text);
}

TEST(TagSegments, BracketsAreGoneBeforePlacement) {
    const QString text = kjvStripBrackets(QStringLiteral("there [was] a man"));
    EXPECT_EQ(tagSegments(text, placeVerseTags(text, {"was"})),
              (Segments{{"there ", -1}, {"was", 0}, {" a man", -1}}));
    // An empty verse gives no segments at all, not one empty segment.
    EXPECT_EQ(tagSegments(QString(), {}), Segments{});
}

} // namespace
