/*
 * Converts between column flexes and pixel widths and works out grip moves, with no state of its
 * own. A drag starts at widthsFromFlex, goes through resizeColumn or resizeOuterGrip for each
 * move, and ends in flexFromWidths, which turns the last widths back into flexes. drawnWidths
 * serves the drawing and ignores the minimums.
 */
#include "features/presenter/console_columns.h"

#include "features/presenter/presenter_layout.h"

#include <algorithm>
#include <cmath>

namespace qv::presenter {

ColumnWidths widthsFromFlex(const ColumnFlexes& flex, double usable) {
    double total = 0;
    for (int f : flex)
        total += f;
    if (total == 0)
        return {usable / 4, usable / 4, usable / 4, usable / 4};
    // The minimums may then add up to more than the usable width, and starting from them every
    // real move is refused.
    if (usable <= kColumnMinimumSum)
        return kColumnMinimums;
    // One column is pinned per pass, since pinning takes room from the others. Four equal flexes
    // in 1600 px get 400 each; the last is under 530 and is pinned, and the next pass gives the
    // others (1600 - 530) / 3 = 356.7.
    std::array<bool, 4> pinned{};
    while (true) {
        double pinnedSum = 0;
        double freeFlex = 0;
        for (size_t i = 0; i < 4; ++i) {
            if (pinned[i])
                pinnedSum += kColumnMinimums[i];
            else
                freeFlex += flex[i];
        }
        if (freeFlex == 0)
            return kColumnMinimums; // also when every column is pinned
        ColumnWidths widths{};
        for (size_t i = 0; i < 4; ++i)
            widths[i] = pinned[i] ? kColumnMinimums[i] : flex[i] * (usable - pinnedSum) / freeFlex;
        size_t i = 0;
        while (i < 4 && (pinned[i] || widths[i] >= kColumnMinimums[i]))
            ++i;
        if (i == 4)
            return widths;
        pinned[i] = true;
    }
}

ColumnWidths drawnWidths(const ColumnFlexes& flex, double usable) {
    double total = 0;
    for (int f : flex)
        total += f;
    const double room = std::max(0.0, usable);
    if (total <= 0)
        return {room / 4, room / 4, room / 4, room / 4};
    ColumnWidths widths{};
    for (size_t i = 0; i < 4; ++i)
        widths[i] = room * flex[i] / total;
    return widths;
}

ColumnFlexes flexFromWidths(const ColumnWidths& widths) {
    ColumnFlexes flex{};
    constexpr double kMax = PresenterLayoutState::kMaxFlex;
    for (size_t i = 0; i < 4; ++i) {
        // std::round sends halves away from zero; the range check comes before
        // the conversion, so no width can overflow it.
        const double tenths = std::round(widths[i] * 10);
        // At least 1, so a width never becomes a zero flex. NaN would pass through the clamp and
        // has no int value.
        flex[i] = std::isnan(tenths) ? 1 : static_cast<int>(std::clamp(tenths, 1.0, kMax));
    }
    return flex;
}

std::optional<ColumnWidths> resizeColumn(const ColumnWidths& widths, int index, double dx) {
    if (index < 1 || index > 2)
        return std::nullopt;
    const auto left = static_cast<size_t>(index);
    ColumnWidths next = widths;
    next[left] += dx;
    next[left + 1] -= dx;
    // {400, 300, 300, 600} with index 1 and dx 120 would leave 180 for the preview, under its 200,
    // so the whole move is refused, not cut short.
    if (next[left] < kColumnMinimums[left] || next[left + 1] < kColumnMinimums[left + 1])
        return std::nullopt;
    return next;
}

std::optional<ColumnWidths> resizeOuterGrip(const ColumnWidths& widths, double dx) {
    const double right = widths[1] + widths[2] + widths[3];
    if (right <= 0)
        return std::nullopt;
    const double grown = right - dx;
    // From {400, 300, 300, 600}, a dx of 60 leaves 1140 of the 1200 on the right, split into 285,
    // 285 and 570.
    const ColumnWidths next{widths[0] + dx, grown * widths[1] / right, grown * widths[2] / right,
                            grown * (1 - widths[1] / right - widths[2] / right)};
    for (size_t i = 0; i < 4; ++i)
        if (next[i] < kColumnMinimums[i])
            return std::nullopt;
    return next;
}

} // namespace qv::presenter
