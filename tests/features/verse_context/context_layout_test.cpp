/*
 * Checks how computeContextLayout() shares a tab's width among the high-confidence, search,
 * versions, reader and Strong's columns. The function is called with plain numbers, so no widget
 * or window is needed. In the worked cases the columns and the 8 pixel gaps between them add up to
 * the whole width, with four gaps when Strong's mode is on and three when it is off.
 */
#include "features/verse_context/context_layout.h"

#include <gtest/gtest.h>

namespace qv::verse_context {
namespace {

// W = 1200 with the defaults and Strong's mode on: the reading and Strong's
// columns would get 229 each, too narrow to read a verse's words whole; the
// search column gives them the 22 they lack.
TEST(ContextLayoutTest, WorkedRowAddsUpToTheWidth) {
    ContextLayoutInput in;
    in.width = 1200;
    in.strongsOn = true;
    const ContextLayout l = computeContextLayout(in);
    EXPECT_EQ(l.highConf, 320);
    EXPECT_TRUE(l.highConfOpen);
    // 1200 less four gaps of 8 and the 320 of the high-confidence column.
    EXPECT_EQ(l.available, 848);
    EXPECT_EQ(l.search, 298);
    EXPECT_EQ(l.versionsMax, 200);
    EXPECT_EQ(l.versions, 70);
    // 848 - 298 - 70 = 480, exactly the least widths of the reader and Strong's columns together,
    // so both end up at their minimum.
    EXPECT_EQ(l.rest, 480);
    EXPECT_EQ(l.reader, ContextLayout::kReaderLeast);
    EXPECT_EQ(l.strongs, ContextLayout::kStrongsLeast);
    EXPECT_EQ(l.highConf + l.search + l.versions + l.reader + l.strongs + 4 * 8, 1200);
}

TEST(ContextLayoutTest, TableOfShapes) {
    // The five widths are given in the order high-confidence, search, versions, reader, Strong's,
    // followed by whether the high-confidence column counts as open.
    struct Case {
        const char* name;
        ContextLayoutInput in;
        double highConf, search, versions, reader, strongs;
        bool open;
    };
    auto input = [](auto edit) {
        ContextLayoutInput in;
        in.width = 1200;
        // The edit runs after the width is set, so a case may replace the 1200; what it leaves
        // alone keeps its default.
        edit(in);
        return in;
    };
    const std::vector<Case> cases{
        {"defaults without Strong's", input([](auto&) {}), 320, 320, 70, 466, 0, true},
        {"collapsed rail and search", input([](auto& in) {
             // A width of 40 is the collapsed rail. The reader takes all that is freed: 1200 - 24
             // - 40 - 40 - 70 = 1026.
             in.highConfWidth = 40;
             in.searchExpanded = false;
         }),
         40, 40, 70, 1026, 0, false},
        {"high-confidence at most 0.4 W", input([](auto& in) { in.highConfWidth = 800; }), 480, 320,
         70, 306, 0, true},
        {"stored search too wide shows down to 120", input([](auto& in) {
             // 700 - 24 - 40 leaves 636. The search column gets 516 of it, because 120 is kept
             // back for versions and reader, 60 each.
             in.width = 700;
             in.highConfWidth = 40;
             in.searchWidth = 700;
         }),
         40, 516, 60, 60, 0, false},
        {"drags win over stored values", input([](auto& in) {
             // The versions drag of 500 is still cut to the maximum of 200, and a high-confidence
             // column dragged to 50 does not count as open.
             in.highConfDrag = 50;
             in.searchDrag = 250;
             in.versionsDrag = 500;
         }),
         50, 250, 200, 676, 0, false},
        {"the header's word raises the versions floor", input([](auto& in) {
             in.versionsWidth = 60;
             in.versionsLeast = 66;
         }),
         320, 320, 66, 470, 0, true},
        {"the word's floor holds where the row is tight", input([](auto& in) {
             // The search column keeps its 516, so the 6 extra pixels of the versions column come
             // out of the reader: 60 becomes 54.
             in.width = 700;
             in.highConfWidth = 40;
             in.searchWidth = 700;
             in.versionsLeast = 66;
         }),
         40, 516, 66, 54, 0, false},
        // The tab of a 1280-pixel window: narrowing the search column to
        // where its field still reads would not be enough, so it folds to its
        // rail and the reading columns share what it leaves.
        {"Strong's mode keeps reading widths at 1280", input([](auto& in) {
             // With the search column at 180, 912 - 320 - 180 - 64 leaves 348 for two columns that
             // need 480. Folded to 40 it leaves 488; half of that is 244, so the reader is raised
             // to its 250 and Strong's gets 238.
             in.width = 944;
             in.strongsOn = true;
             in.versionsLeast = 64;
         }),
         320, 40, 64, 250, 238, true},
        {"unfolded by the operator, the search keeps 180", input([](auto& in) {
             // Folding is ruled out here, so the high-confidence column gives up 100 and goes down
             // to 220. The remaining 448 is still under 480, and the two reading columns split it
             // evenly.
             in.width = 944;
             in.strongsOn = true;
             in.versionsLeast = 64;
             in.searchMayFold = false;
         }),
         220, 180, 64, 224, 224, true},
        {"Strong's ratio keeps each side its reading width", input([](auto& in) {
             // 858 is left to share. A ratio of 0.75 would give the reader 643.5 and Strong's too
             // little, so Strong's is held at 230 and the reader gets 628.
             in.width = 1600;
             in.strongsOn = true;
             in.rightRatio = 0.75;
         }),
         320, 320, 70, 628, 230, true},
        {"a wide tab follows the ratio", input([](auto& in) {
             // 1058 is left, and half of it, 529, is above both minimums, so the even split
             // stands.
             in.width = 1800;
             in.strongsOn = true;
         }),
         320, 320, 70, 529, 529, true},
        {"too narrow for both: an open column keeps its 220", input([](auto& in) {
             // Even with the search folded and the high-confidence column at 220, only 464 is
             // left, so neither minimum can be kept and the split is even again at 232.
             in.width = 820;
             in.strongsOn = true;
             in.versionsLeast = 64;
         }),
         220, 40, 64, 232, 232, true},
    };
    for (const Case& c : cases) {
        const ContextLayout l = computeContextLayout(c.in);
        EXPECT_EQ(l.highConf, c.highConf) << c.name;
        EXPECT_EQ(l.highConfOpen, c.open) << c.name;
        EXPECT_EQ(l.search, c.search) << c.name;
        EXPECT_EQ(l.versions, c.versions) << c.name;
        EXPECT_EQ(l.reader, c.reader) << c.name;
        EXPECT_EQ(l.strongs, c.strongs) << c.name;
        EXPECT_GE(l.reader, 0) << c.name;
    }
}

TEST(ContextLayoutTest, OnlyStrongsModeInANarrowTabFoldsTheSearch) {
    ContextLayoutInput in;
    in.width = 944;
    EXPECT_FALSE(computeContextLayout(in).searchFolded) << "Strong's mode off";
    in.strongsOn = true;
    EXPECT_TRUE(computeContextLayout(in).searchFolded);
    in.width = 1400;
    EXPECT_FALSE(computeContextLayout(in).searchFolded) << "room enough";
    in.width = 944;
    // searchFolded reports only a fold made by the layout. A column the operator collapsed has the
    // same width of 40 but leaves the flag false, so the two can be told apart.
    in.searchExpanded = false;
    EXPECT_FALSE(computeContextLayout(in).searchFolded) << "collapsed by the operator";
    EXPECT_EQ(computeContextLayout(in).search, 40);
}

TEST(ContextLayoutTest, ATooNarrowTabGivesNoNegativeWidths) {
    ContextLayoutInput in;
    in.width = 300;
    in.strongsOn = true;
    const ContextLayout l = computeContextLayout(in);
    // Either outcome is accepted: a search column of at least 120, or one folded to its 40 pixel
    // rail. The gaps alone take 32 of the 300, so what matters is that the last columns stop at
    // zero.
    EXPECT_TRUE(l.search >= 120 || (l.searchFolded && l.search == 40)) << l.search;
    EXPECT_GE(l.versions, 60);
    EXPECT_GE(l.reader, 0);
    EXPECT_GE(l.strongs, 0);
}

} // namespace
} // namespace qv::verse_context
