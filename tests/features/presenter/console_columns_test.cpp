/*
 * Pins down the arithmetic of the console's four columns, free of widgets. Saved flexes become
 * starting widths, a drag turns those into new widths or refuses, and the result goes back to
 * flexes in tenths of a pixel. The floors used throughout are 340, 200, 200 and 530, together
 * 1270.
 */
#include "features/presenter/console_columns.h"

#include <gtest/gtest.h>

namespace qv::presenter {
namespace {

void expectWidths(const ColumnWidths& actual, const ColumnWidths& expected) {
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "column " << i;
}

struct StartCase {
    const char* name;
    ColumnFlexes flex;
    double usable;
    ColumnWidths expected;
};

class StartingWidths : public ::testing::TestWithParam<StartCase> {};

// A column whose share is below its floor is pinned there and the rest is shared out again. For
// 2000 px at equal flexes each share is 500, the last is pinned at 530, and 1470 / 3 gives 490. At
// 1240 px the floors win, although their sum of 1270 exceeds the space.
TEST_P(StartingWidths, PinColumnsBelowTheirMinimumInOrder) {
    expectWidths(widthsFromFlex(GetParam().flex, GetParam().usable), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartingWidths,
    ::testing::Values(
        StartCase{"GoLivePinned", {25, 25, 25, 25}, 2000, {490, 490, 490, 530}},
        StartCase{"AtMinimumCanvas", {25, 25, 25, 25}, 1240, {340, 200, 200, 530}},
        StartCase{"ExactlyTheMinimumSum", {1, 1000, 1000, 1}, 1270, {340, 200, 200, 530}},
        StartCase{"RoomForAll", {40, 20, 20, 40}, 3000, {1000, 500, 500, 1000}},
        StartCase{"TwoPinnedOneAfterAnother", {1, 1, 1, 97}, 2000, {340, 200, 200, 1260}},
        StartCase{"LargeFlexesDoNotOverflow",
                  {1073741824, 1073741824, 1073741824, 1073741824},
                  4000,
                  {1000, 1000, 1000, 1000}}),
    [](const auto& info) { return std::string(info.param.name); });

// 200.25 becomes 2002.5 and rounds to 2003. 0.04 would round to 0, so it is raised to 1.
TEST(ColumnFlex, TenthsOfAPixelHalvesAwayFromZeroAndClamped) {
    EXPECT_EQ(flexFromWidths({200.25, 349.96, 0.04, 1e12}),
              (ColumnFlexes{2003, 3500, 1, 1073741824}));
    EXPECT_EQ(flexFromWidths({-5, 0.05, 530, 490}), (ColumnFlexes{1, 1, 5300, 4900}));
}

// The grip after column 1 or 2 moves width between its two neighbours. Index 3 has no right
// neighbour and is refused.
TEST(ColumnDrag, RefusesAMoveThatBreaksAMinimumWhole) {
    const ColumnWidths start{340, 300, 300, 530};
    EXPECT_EQ(resizeColumn(start, 1, -101), std::nullopt) << "deck would be 199";
    expectWidths(*resizeColumn(start, 1, -100), {340, 200, 400, 530});
    EXPECT_EQ(resizeColumn(start, 2, 101), std::nullopt) << "preview 401, go-live 429";
    EXPECT_EQ(resizeColumn(start, 2, -101), std::nullopt) << "preview would be 199";
    expectWidths(*resizeColumn(start, 2, -50), {340, 300, 250, 580});
    EXPECT_EQ(resizeColumn(start, 3, 1), std::nullopt);
}

// Moving by 160 shrinks the right group from 1600 to 1440, so each of its columns is scaled by
// 0.9.
TEST(ColumnDrag, OuterGripKeepsTheRightGroupsProportions) {
    const ColumnWidths start{400, 400, 400, 800};
    expectWidths(*resizeOuterGrip(start, 160), {560, 360, 360, 720});
    EXPECT_EQ(resizeOuterGrip(start, -61), std::nullopt) << "first column below 340";
    EXPECT_EQ(resizeOuterGrip({400, 200, 200, 530}, 1), std::nullopt)
        << "every right column at its floor";
    EXPECT_EQ(resizeOuterGrip({400, 0, 0, 0}, 1), std::nullopt);
}

TEST(ColumnDraw, ProportionalWithoutMinimums) {
    expectWidths(drawnWidths({1, 1, 1, 7}, 1000), {100, 100, 100, 700});
    expectWidths(drawnWidths({1, 1, 1, 1}, -10), {0, 0, 0, 0});
}

} // namespace
} // namespace qv::presenter
