#pragma once

#include <vector>

class QBoxLayout;
class QWidget;

namespace qv::ui {

// Puts the widgets into the first places of the layout in the given order,
// moving only those that are out of place. Items that stay keep the sizes
// the layout cached for them, so a list that gains a row lays out that row
// instead of every row it holds. Widgets that are to go must be deleted (or
// taken out) before, or every row after them counts as moved.
// Returns how many widgets were inserted or moved.
int placeInOrder(QBoxLayout& layout, const std::vector<QWidget*>& widgets);

} // namespace qv::ui
