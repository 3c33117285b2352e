#pragma once

class QWidget;

namespace qv::ui {

struct Breakpoints {
    static constexpr double mobile = 600;

    // True when the window is strictly narrower than the mobile breakpoint.
    static bool isMobile(double windowWidth) { return windowWidth < mobile; }
    static bool isMobile(const QWidget* context);
};

} // namespace qv::ui
