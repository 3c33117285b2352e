#pragma once

#include <QObject>

#include "core/ui/app_theme.h"

namespace qv::ui {

class Tween;

// Holds the active theme and moves between light and dark. A change of mode
// animates every colour over 200 ms; components that draw themselves read
// `theme()` and repaint on `themeChanged`.
class ThemeHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 200;

    static ThemeHost& instance();

    explicit ThemeHost(QObject* parent = nullptr);

    const AppTheme& theme() const { return current_; }
    // The brightness being shown or animated towards.
    bool isDark() const { return targetDark_; }

    void setDark(bool dark, bool animate = true);

    // When set, changes also go to the application's palette (every frame) and
    // style sheet (once a change is complete), so standard widgets follow.
    void setApplyToApplication(bool apply);

    bool isAnimating() const;

signals:
    void themeChanged();

private:
    void show(const AppTheme& theme, bool final);

    AppTheme from_;
    AppTheme current_;
    bool targetDark_ = true;
    bool applyToApp_ = false;
    Tween* tween_ = nullptr;
};

// The active theme of the program.
inline const AppTheme& activeTheme() {
    return ThemeHost::instance().theme();
}
inline bool activeThemeIsDark() {
    return ThemeHost::instance().isDark();
}

} // namespace qv::ui
