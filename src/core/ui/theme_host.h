#pragma once

#include <QObject>
#include <functional>

#include "core/ui/app_theme.h"

class QWidget;

namespace qv::ui {

class Tween;

// Holds the active theme and moves between light and dark. A change of mode
// animates every colour over 200 ms. This is the one place a change of look
// comes from: widgets read the look when they draw (`theme()`, an `Ink`'s
// `now()`), and every window is repainted at each frame of a change, so a
// widget that keeps no colour of its own needs nothing more.
class ThemeHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 200;

    static ThemeHost& instance();

    explicit ThemeHost(QObject* parent = nullptr);

    const AppTheme& theme() const { return current_; }
    // The brightness being shown or animated towards.
    bool isDark() const { return targetDark_; }
    // How dark the colours on screen are: 1 dark, 0 light, between while the
    // look changes.
    double darkness() const { return darkness_; }
    // True once the last frame of a change has gone out.
    bool isSettled() const { return settled_; }

    void setDark(bool dark, bool animate = true);

    // When set, changes also go to the application's palette (every frame) and
    // style sheet (once a change is complete), so standard widgets follow.
    void setApplyToApplication(bool apply);
    bool appliesToApplication() const { return applyToApp_; }

    bool isAnimating() const;

signals:
    void themeChanged();

private:
    void show(const AppTheme& theme, bool final);

    AppTheme from_;
    AppTheme current_;
    double fromDarkness_ = 1.0;
    double darkness_ = 1.0;
    bool settled_ = true;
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

// A widget's own style sheet made from the look: `sheet` is asked now and
// again once each change of look has settled (Qt keeps a widget's own sheet
// over the application's, so a sheet set once would keep its colours). A
// second call replaces the first rule.
void setLookStyleSheet(QWidget* widget, std::function<QString()> sheet);

// The one way for anything that keeps a look of its own (a sheet, a rendered
// icon) to follow a change: runs `apply` now and again once each change of
// look has settled, for as long as owner lives. A second rule of the same
// name on the same owner replaces the first.
void applyLookRule(QObject* owner, const char* name, std::function<void()> apply);

} // namespace qv::ui
