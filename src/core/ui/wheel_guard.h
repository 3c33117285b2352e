#pragma once

class QAbstractSlider;

namespace qv::ui {

// A slider on a page that scrolls takes the wheel only once it has the focus
// (a click or Tab on it): a wheel turned while the pointer merely passes over
// it scrolls the page and leaves its value alone. The slider takes the focus
// by click and Tab, not by the wheel.
void scrollPastUnlessFocused(QAbstractSlider* slider);

} // namespace qv::ui
