/*
 * Drives the root window as the program builds it, with a fake service behind the sign-in state.
 * The tests follow what reaches the window from outside: the router's location, the system's text
 * size, the user's theme and the window's visibility. Each one builds the app from options(),
 * which ties the text size and the theme to members of the fixture, and then changes the source
 * and looks at the result.
 */
#include "app/router_fixture.h"

#include "app/quorvantis_app.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/ui/app_theme.h"
#include "core/ui/text_scale.h"
#include "core/ui/theme_host.h"
#include "core/ui/tween.h"
#include "features/presenter/presenter_page.h"
#include "platform/lifecycle/app_lifecycle.h"
#include "platform/router/router_view.h"

#include <QApplication>
#include <QLocale>
#include <QWindow>

namespace qv::test {
namespace {

using app::QuorvantisApp;

// The root window over the real sign-in state; its theme goes to a host of
// its own, on the test's clock.
class QuorvantisAppTest : public RouterFixture {
protected:
    // The text scale is read through a lambda, so a test can change systemScale while the app
    // lives and call refreshTextScale to have it read again.
    QuorvantisApp::Options options() {
        QuorvantisApp::Options o;
        o.systemTextScale = [this] { return systemScale; };
        o.themeHost = &host;
        return o;
    }

    double systemScale = 1.0;
    ui::ThemeHost host;
};

TEST_F(QuorvantisAppTest, IsTheTitledEnglishWindowOfTheRouter) {
    storedSession();
    QuorvantisApp app(container, options());
    EXPECT_EQ(app.windowTitle(), "QuorVantis");
    EXPECT_EQ(app.locale().language(), QLocale::English);
    // A default-made QLocale gives the process-wide default, so this checks more than the window's
    // own locale.
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(&app.router(), container.read(app::routerProvider).get());
    // The sign-in check has not ended yet, so the router still waits at the start location.
    EXPECT_EQ(app.router().location(), "/");
    EXPECT_NE(app.routerView()->currentPage(), nullptr);

    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(app.router().location(), "/presenter");
    EXPECT_NE(qobject_cast<presenter::PresenterPage*>(app.routerView()->currentPage()), nullptr);
}

TEST_F(QuorvantisAppTest, TheSystemTextSizeIsClampedBetweenNominalAndOnePointThree) {
    struct Case {
        double os;
        double app;
    };
    // Values inside the range pass unchanged, as 1.2 does; 0.8 is raised to 1.0, and both 1.5 and
    // 3.0 are cut to 1.3.
    const Case cases[] = {{0.8, 1.0}, {1.5, 1.3}, {1.2, 1.2}, {1.0, 1.0}, {1.3, 1.3}, {3.0, 1.3}};
    // Set before the app is made, so the first expectation covers the scale read at construction,
    // without a refresh.
    systemScale = cases[0].os;
    QuorvantisApp app(container, options());
    EXPECT_DOUBLE_EQ(ui::appTextScale(), cases[0].app);
    // A change of the system's text size later is clamped the same way.
    for (const Case& c : cases) {
        systemScale = c.os;
        app.refreshTextScale();
        EXPECT_DOUBLE_EQ(ui::appTextScale(), c.app) << c.os;
        EXPECT_DOUBLE_EQ(ui::effectiveTextScale(app.routerView()->currentPage()), c.app) << c.os;
    }
    // The app text scale is global, so it is put back to 1.0 for the tests that follow.
    systemScale = 1.0;
    app.refreshTextScale();
}

TEST_F(QuorvantisAppTest, TheThemeFollowsTheModeAndAnimatesOver200Ms) {
    // The stored user's record asks for the light theme; before the check
    // ends the mode is the default dark one.
    storedSession();
    QuorvantisApp app(container, options());
    EXPECT_TRUE(host.isDark());
    EXPECT_EQ(host.theme().pageBackground, ui::AppTheme::dark().pageBackground);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              ui::AppTheme::dark().palette().color(QPalette::Window));

    ASSERT_TRUE(waitInitialized());
    ASSERT_EQ(container.read(themeModeNotifierProvider), ThemeMode::light);
    // isDark changes at once, while the colours are still on their way: at 100 of 200 ms the
    // background is not yet the light one.
    EXPECT_FALSE(host.isDark());
    EXPECT_TRUE(host.isAnimating());
    time.advance(100);
    EXPECT_TRUE(host.isAnimating());
    EXPECT_NE(host.theme().pageBackground, ui::AppTheme::light().pageBackground);
    // One frame more than the remaining 100 ms, so that a tick falls at or after the end.
    time.advance(100 + ui::Tween::kFrameMs);
    EXPECT_FALSE(host.isAnimating());
    EXPECT_EQ(host.theme().pageBackground, ui::AppTheme::light().pageBackground);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              ui::AppTheme::light().palette().color(QPalette::Window));

    // And back, from another device's change.
    container.notifier(themeModeNotifierProvider).applyRemote(ThemeMode::dark);
    EXPECT_TRUE(host.isDark());
    time.advance(200 + ui::Tween::kFrameMs);
    EXPECT_EQ(host.theme().pageBackground, ui::AppTheme::dark().pageBackground);
}

TEST_F(QuorvantisAppTest, TheShownWindowCountsForTheLifecycle) {
    AppLifecycle& lifecycle = AppLifecycle::instance();
    QuorvantisApp app(container, options());
    app.show();
    ASSERT_TRUE(waitUntil([&] { return app.windowHandle() && app.windowHandle()->isVisible(); }));
    EXPECT_NE(lifecycle.state(), AppLifecycleState::hidden);
    // Hiding the only watched window hides the application.
    ASSERT_TRUE(waitUntil([&] {
        // Repeated at each poll; hiding a window that is already hidden changes nothing.
        app.hide();
        return lifecycle.state() == AppLifecycleState::hidden;
    }));
    app.show();
    ASSERT_TRUE(waitUntil([&] { return lifecycle.state() != AppLifecycleState::hidden; }));
}

} // namespace
} // namespace qv::test
