#pragma once

// The arithmetic of the console's four columns (transcript, deck, preview,
// go-live). Flexes are widths in tenths of a pixel at the last commit; the
// console draws them in proportion and enforces the minimums only when a drag
// starts and moves.

#include <array>
#include <optional>

namespace qv::presenter {

using ColumnWidths = std::array<double, 4>;
using ColumnFlexes = std::array<int, 4>;

inline constexpr ColumnWidths kColumnMinimums{340, 200, 200, 530};
inline constexpr double kColumnMinimumSum = 1270;
// The canvas never gets smaller than this; a smaller window scrolls. A
// window of 1280 x 720 holds it whole: its height is what such a window
// leaves under the shell's 56 px app bar.
inline constexpr double kCanvasMinWidth = 1280;
inline constexpr double kCanvasMinHeight = 720 - 56;
// 8 px of padding on both sides and three 8 px grips.
inline constexpr double kCanvasChrome = 40;

// The widths a drag starts from: proportional to the flexes, with every
// column that would fall below its minimum pinned at it, in column order.
ColumnWidths widthsFromFlex(const ColumnFlexes& flex, double usable);
// What the console draws: the flexes' proportions of the usable width.
ColumnWidths drawnWidths(const ColumnFlexes& flex, double usable);
// Tenths of a pixel, halves away from zero, kept within 1 .. 2^30.
ColumnFlexes flexFromWidths(const ColumnWidths& widths);
// The grip right of column `index` (1 or 2) moved by dx: none when either
// neighbour would fall below its minimum.
std::optional<ColumnWidths> resizeColumn(const ColumnWidths& widths, int index, double dx);
// The grip after the transcript column moved by dx; the right group keeps its
// proportions. None when any column would fall below its minimum.
std::optional<ColumnWidths> resizeOuterGrip(const ColumnWidths& widths, double dx);

} // namespace qv::presenter
