#include "features/verse_context/context_layout.h"

#include <gtest/gtest.h>

namespace qv::verse_context {
namespace {

TEST(ContextLayoutTest, WorkedRowAddsUpToTheWidth) {
    ContextLayoutInput in;
    in.width = 1200;
    in.strongsOn = true;
    const ContextLayout l = computeContextLayout(in);
    EXPECT_EQ(l.highConf, 320);
    EXPECT_TRUE(l.highConfOpen);
    EXPECT_EQ(l.available, 848);
    EXPECT_EQ(l.search, 320);
    EXPECT_EQ(l.versionsMax, 200);
    EXPECT_EQ(l.versions, 70);
    EXPECT_EQ(l.rest, 458);
    EXPECT_EQ(l.reader, 229);
    EXPECT_EQ(l.strongs, 229);
    EXPECT_EQ(l.highConf + l.search + l.versions + l.reader + l.strongs + 4 * 8, 1200);
}

TEST(ContextLayoutTest, TableOfShapes) {
    struct Case {
        const char* name;
        ContextLayoutInput in;
        double highConf, search, versions, reader, strongs;
        bool open;
    };
    auto input = [](auto edit) {
        ContextLayoutInput in;
        in.width = 1200;
        edit(in);
        return in;
    };
    const std::vector<Case> cases{
        {"defaults without Strong's", input([](auto&) {}), 320, 320, 70, 466, 0, true},
        {"collapsed rail and search", input([](auto& in) {
             in.highConfWidth = 40;
             in.searchExpanded = false;
         }),
         40, 40, 70, 1026, 0, false},
        {"high-confidence at most 0.4 W", input([](auto& in) { in.highConfWidth = 800; }), 480, 320,
         70, 306, 0, true},
        {"stored search too wide shows down to 120", input([](auto& in) {
             in.width = 700;
             in.highConfWidth = 40;
             in.searchWidth = 700;
         }),
         40, 516, 60, 60, 0, false},
        {"drags win over stored values", input([](auto& in) {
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
             in.width = 700;
             in.highConfWidth = 40;
             in.searchWidth = 700;
             in.versionsLeast = 66;
         }),
         40, 516, 66, 54, 0, false},
        {"Strong's mode keeps 120 for each right column", input([](auto& in) {
             in.width = 944;
             in.strongsOn = true;
             in.versionsLeast = 64;
         }),
         320, 288, 64, 120, 120, true},
        {"Strong's ratio keeps each side 120", input([](auto& in) {
             in.strongsOn = true;
             in.rightRatio = 0.75;
         }),
         320, 320, 70, 338, 120, true},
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

TEST(ContextLayoutTest, ATooNarrowTabGivesNoNegativeWidths) {
    ContextLayoutInput in;
    in.width = 300;
    in.strongsOn = true;
    const ContextLayout l = computeContextLayout(in);
    EXPECT_GE(l.search, 120);
    EXPECT_GE(l.versions, 60);
    EXPECT_GE(l.reader, 0);
    EXPECT_GE(l.strongs, 0);
}

} // namespace
} // namespace qv::verse_context
