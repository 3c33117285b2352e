/*
 * Drives the main shell as a live widget and checks what a user would meet: when the app bar and
 * drawer are offered, where taps lead, which toasts appear and which colours are painted. Apart
 * from the label checks at the top, the tests share the fixture's container, router and view.
 * Values a shell picks up when it is built, such as the version lookup, are set before open().
 * Later changes go through providers or taps, with pending events run where the shell reacts to
 * them afterwards. Results are read back from widget getters, router location, provider values and
 * pixels of a rendered image.
 */
#include "core/providers/font_scale.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/services/auth/sign_out_flushes.h"
#include "core/services/preferences/display_settings_writer.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/app_notification.h"
#include "core/ui/quorvantis_tooltip.h"
#include "core/ui/settings_requests_provider.h"
#include "features/live_output/capture_surface.h"
#include "features/main/signing_out_overlay.h"
#include "features/presenter/presenter_layout.h"
#include "features/settings/color_picker.h"
#include "features/settings/settings_dialog.h"
#include "shell_fixture.h"
#include "support/test_util.h"

#include <QKeyEvent>
#include <QPushButton>

namespace qv::main_shell::test {
namespace {

// The image starts out transparent, so a pixel the widget leaves unpainted keeps alpha 0.
// Coordinates in the result are the widget's own: a child's rectangle has to be mapped to w before
// it is used on the image.
QImage grab(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w->render(&img);
    return img;
}

// Keeps the drawer's top to bottom order, so comparing the result with a list checks the order as
// well as the entries.
QStringList labels(const NavDrawer* drawer) {
    QStringList out;
    for (const DrawerItem* item : drawer->items())
        out << item->label();
    return out;
}

// Needs the exact label and returns the first match. The result is null when the entry is not
// offered, for example Admin for a user without the flag.
DrawerItem* itemNamed(const NavDrawer* drawer, const QString& label) {
    for (DrawerItem* item : drawer->items())
        if (item->label() == label)
            return item;
    return nullptr;
}

// Counts pixels whose red, green and blue each lie within the tolerance; alpha is not compared.
// QRect's bottom() and right() are the last row and column inside, hence <=, so a 10 by 10 area
// that matches throughout gives exactly 100. The area must lie within the image, as pixelColor has
// no valid colour outside it.
int countColour(const QImage& img, const QRect& area, const QColor& colour, int tolerance = 3) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

TEST(ShellLabels, BranchTitlesByIndex) {
    // The indices 5 and -1 lie just outside the range on either side and must give an empty title
    // rather than the nearest branch's.
    const std::pair<int, const char*> cases[] = {
        {0, "Profile"}, {1, "Presenter"}, {2, "Follow Live Display"}, {3, "Admin"}, {4, "Studio"},
        {5, ""},        {-1, ""}};
    for (const auto& [index, title] : cases)
        EXPECT_EQ(labelForBranch(index), QString::fromUtf8(title)) << index;
}

TEST(ShellLabels, VersionLineAvatarInitialAndName) {
    // The build number goes from the first plus on, so "2.0.0+1+2" leaves "2.0.0". Where nothing
    // is left before the plus, or there is no version at all, the line is the bare mark without
    // its separating dot.
    const std::pair<std::optional<QString>, const char*> versions[] = {
        {QStringLiteral("1.4.2+57"), "QuorVantis · 1.4.2"},
        {QStringLiteral("1.4.2"), "QuorVantis · 1.4.2"},
        {QStringLiteral("2.0.0+1+2"), "QuorVantis · 2.0.0"},
        {QStringLiteral("+57"), "QuorVantis"},
        {QString(), "QuorVantis"},
        {std::nullopt, "QuorVantis"}};
    for (const auto& [version, line] : versions)
        EXPECT_EQ(drawerVersionLine(version), QString::fromUtf8(line))
            << version.value_or("none").toStdString();

    // "élise" has to give "É", which works only if the first character is taken and upper-cased as
    // Unicode; in UTF-8 that letter is two bytes. An empty name gives "?".
    const std::pair<const char*, const char*> initials[] = {
        {"ada", "A"}, {"Ada", "A"}, {"", "?"}, {"élise", "É"}};
    for (const auto& [first, initial] : initials)
        EXPECT_EQ(avatarInitial(QString::fromUtf8(first)), QString::fromUtf8(initial)) << first;

    // No user and a user with two empty names fall back to the same text, so the header is never
    // blank.
    EXPECT_EQ(drawerDisplayName(std::nullopt), "Signed in");
    EXPECT_EQ(drawerDisplayName(user("", "")), "Signed in");
    EXPECT_EQ(drawerDisplayName(user("Ada", "Obi")), "Ada Obi");
}

TEST_F(ShellTest, AppBarFromSixHundredPixelsUp) {
    // 599 and 600 sit on either side of the breakpoint. Going on to 1200 and back down to 320 on
    // the same shell shows that the bar and drawer also go away again when the window shrinks.
    struct Case {
        int width;
        bool appBar;
    } cases[] = {{599, false}, {600, true}, {1200, true}, {320, false}};
    MainShell* s = open();
    for (const Case& c : cases) {
        resizeWindow(c.width);
        EXPECT_EQ(s->hasAppBar(), c.appBar) << c.width;
        EXPECT_EQ(s->appBar()->isVisible(), c.appBar) << c.width;
        EXPECT_EQ(s->hasDrawer(), c.appBar) << c.width;
        // Also called at the narrow widths, where it must do nothing. Closing afterwards lets the
        // next width start from a closed drawer.
        s->openDrawer();
        EXPECT_EQ(s->isDrawerOpen(), c.appBar) << c.width;
        s->closeDrawer();
        // The branch fills the frame below the bar, or the whole frame.
        EXPECT_EQ(s->branchArea()->mapTo(s, QPoint(0, 0)).y(), c.appBar ? ShellAppBar::kHeight : 0)
            << c.width;
        // The page background shows on narrow windows too.
        const QImage img = grab(s);
        // The sample lies three pixels in from the right edge and far down the page, away from the
        // bar and the drawer. The shell has to be more than 790 pixels high for it to hit.
        EXPECT_EQ(img.pixelColor(c.width - 3, 790), QColor::fromRgba(ui::AppColors::slate900))
            << c.width;
    }
}

TEST_F(ShellTest, WidthIsTheWindowsNotTheShells) {
    // The shell inside a wider window keeps its app bar even when it is
    // itself narrower than the breakpoint.
    QWidget window;
    window.resize(1000, 600);
    // Built by hand because the view needs a parent window of a different width than its own. The
    // fixture's own members are used, so shell() finds this shell.
    router = std::make_unique<router::Router>(shellRoutes(QStringLiteral("/presenter"), container));
    view = std::make_unique<router::RouterView>(*router, &window);
    view->setGeometry(0, 0, 500, 600);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(shell()->hasAppBar());
    // Only the window changes here; the view keeps its 500 pixels. The shell therefore gets no
    // resize of its own and has to notice the window's, which drops from 1000 to 590, below the
    // breakpoint of 600.
    window.resize(590, 600);
    QApplication::processEvents();
    EXPECT_FALSE(shell()->hasAppBar());
    // The window is a local and deletes its child view when this body ends, before the fixture is
    // torn down. A pointer still held by the fixture would then be deleted a second time.
    view.release(); // owned by the window
}

TEST_F(ShellTest, FollowDisplayIsShownBare) {
    MainShell* s = open(QStringLiteral("/follow/display"));
    EXPECT_TRUE(s->isBare());
    EXPECT_FALSE(s->hasAppBar());
    EXPECT_FALSE(s->appBar()->isVisible());
    // A bare shell ignores the request even on a window wide enough for a drawer.
    s->openDrawer();
    EXPECT_FALSE(s->isDrawerOpen());
    EXPECT_EQ(s->branchArea()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(view->currentPage()->objectName(), "/follow/display");
    // The follow display draws the live screen itself: no capture surface.
    EXPECT_EQ(s->captureSurface(), nullptr);

    // The same shell object stays in place across this change of branch, so the checks below keep
    // using s. The capture surface does come and go, so it has to be asked for again after each
    // move.
    router->go(QStringLiteral("/presenter"));
    QApplication::processEvents();
    EXPECT_FALSE(s->isBare());
    EXPECT_TRUE(s->appBar()->isVisible());
    EXPECT_EQ(s->appBar()->title(), "Presenter");
    // Off screen at full HD, outside the visible area and the pointer's reach.
    live_output::CaptureSurface* surface = s->captureSurface();
    ASSERT_NE(surface, nullptr);
    // With its left edge at -10000 and a width of 1920 the surface ends at x = -8081, far left of
    // the shell, whose own area starts at 0.
    EXPECT_EQ(surface->geometry(), QRect(-10000, -10000, 1920, 1080));
    EXPECT_TRUE(surface->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(s->rect().intersects(surface->geometry()));

    // Leaving for the follow display with the drawer open closes it.
    s->openDrawer();
    // One tap does two things that must both hold: it moves to the bare branch and closes the
    // drawer, although a bare shell offers no drawer any more.
    tap(itemNamed(s->drawer(), QStringLiteral("Follow Live Display")));
    EXPECT_EQ(router->location(), "/follow/display");
    EXPECT_TRUE(s->isBare());
    EXPECT_FALSE(s->isDrawerOpen());
    EXPECT_EQ(s->captureSurface(), nullptr);
}

TEST_F(ShellTest, DrawerEntriesFollowTheAdminFlag) {
    MainShell* s = open();
    // Goes from false to true and back on one open shell, so the Admin entry has to appear and
    // disappear again as the user changes, without the shell being rebuilt by the test.
    struct Case {
        bool admin;
        QStringList labels;
    } cases[] = {
        {false, {"Presenter", "Studio", "Follow Live Display", "Profile"}},
        {true, {"Presenter", "Studio", "Follow Live Display", "Profile", "Admin"}},
        {false, {"Presenter", "Studio", "Follow Live Display", "Profile"}},
    };
    for (const Case& c : cases) {
        signIn(user("Ada", "Obi", c.admin));
        QApplication::processEvents();
        EXPECT_EQ(labels(s->drawer()), c.labels) << c.admin;
    }
    const auto entries = drawerEntries(true);
    // The order on screen is not the order of the branch indices: Presenter is branch 1, Studio 4,
    // Follow Live Display 2, Profile 0 and Admin 3. These numbers must agree with labelForBranch
    // and with the order of the shell's routes, or an entry would open the wrong page.
    const int branches[] = {1, 4, 2, 0, 3};
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].branch, branches[i]) << i;
    EXPECT_EQ(entries[0].iconAsset, "assets/images/icons/mingcute--play-circle-fill.svg");
    EXPECT_EQ(entries[4].iconAsset, "assets/images/icons/mingcute--user-3-fill.svg");
    // Every icon the shell names ships with the program.
    for (const DrawerEntry& e : entries)
        EXPECT_FALSE(ui::renderIcon(e.iconAsset, 22).isNull()) << e.iconAsset.toStdString();
    // Checked by itself, as the loop above covers just the icons named by the drawer's entries.
    EXPECT_FALSE(
        ui::renderIcon(QStringLiteral("assets/images/icons/mingcute--exit-line.svg"), 22).isNull());
}

TEST_F(ShellTest, DrawerHeaderShowsWhoIsSignedIn) {
    MainShell* s = open();
    NavDrawer* d = s->drawer();
    // The name joins the parts that are not empty, so "" and "Obi" give "Obi" with no leading
    // space. The initial looks at the first name alone, so that same user still gets "?". The name
    // keeps its case, "ada Obi", while the initial is upper-cased.
    struct Case {
        User user;
        const char* name;
        const char* email;
        const char* initial;
    } cases[] = {
        {user("ada", "Obi"), "ada Obi", "ada@example.org", "A"},
        {user("", "", false, "x@example.org"), "Signed in", "x@example.org", "?"},
        {user("", "Obi"), "Obi", "ada@example.org", "?"},
    };
    for (const Case& c : cases) {
        signIn(c.user);
        EXPECT_EQ(d->displayName(), QString::fromUtf8(c.name));
        EXPECT_EQ(d->email(), QString::fromUtf8(c.email));
        EXPECT_EQ(d->avatar()->initial(), QString::fromUtf8(c.initial));
        EXPECT_FALSE(d->avatar()->hasPicture());
    }
    // Signing out clears the header on the open shell: the last user's email must not stay behind.
    auth().put(AuthState::signedOut());
    EXPECT_EQ(d->displayName(), "Signed in");
    EXPECT_EQ(d->email(), "");
    EXPECT_EQ(d->avatar()->initial(), "?");

    // The "?" is drawn in the circle.
    signIn(user("", ""));
    s->openDrawer();
    QApplication::processEvents();
    const QImage circle = grab(d->avatar());
    // Both counts are lower bounds, since smoothing blends the pixels at the circle's rim and
    // along the letter. The wide tolerance of 40 for white lets those blended letter pixels count
    // too.
    EXPECT_GT(countColour(circle, circle.rect(), ui::accentFill().now()), 600);
    EXPECT_GT(countColour(circle, circle.rect(), Qt::white, 40), 10) << "the letter";
}

TEST_F(ShellTest, VersionLineFromTheInstalledVersion) {
    MainShell* s = open();
    // The version is looked up asynchronously, so the drawer first shows the bare mark. Waiting
    // for it to change avoids comparing too early.
    ASSERT_TRUE(qv::test::waitUntil([&] { return s->drawer()->versionLine() != "QuorVantis"; }));
    EXPECT_EQ(s->drawer()->versionLine(), QString::fromUtf8("QuorVantis · 1.4.2"));
}

TEST_F(ShellTest, VersionLineWithoutBuildNumberShowsItWhole) {
    // Replaced before open(), so that the shell's first lookup already uses it.
    version = [] { return QStringLiteral("1.4.2"); };
    MainShell* s = open();
    ASSERT_TRUE(qv::test::waitUntil([&] { return s->drawer()->versionLine() != "QuorVantis"; }));
    EXPECT_EQ(s->drawer()->versionLine(), QString::fromUtf8("QuorVantis · 1.4.2"));
}

TEST_F(ShellTest, FailedVersionLookupLeavesTheMarkAlone) {
    version = []() -> QString { throw Error("no version"); };
    MainShell* s = open();
    // On failure the line never changes, so there is nothing to wait for in the drawer. The test
    // waits for the provider's error instead, then runs events once more so that the drawer has
    // had its chance to react.
    ASSERT_TRUE(qv::test::waitUntil([&] { return container.read(appVersionProvider).hasError(); }));
    QApplication::processEvents();
    EXPECT_EQ(s->drawer()->versionLine(), "QuorVantis");
}

TEST_F(ShellTest, DrawerEntriesSwitchBranchesAndTheCurrentOneGoesBackToItsFirstPage) {
    // The admin flag has to be in place first, as the test starts inside the Admin branch and
    // later taps its entry.
    signIn(user("Ada", "Obi", true));
    MainShell* s = open(QStringLiteral("/admin/events"));
    EXPECT_EQ(s->appBar()->title(), "Admin");
    // Each case starts from where the one before it ended, so the order matters. Admin appears
    // twice because the first tap comes from Presenter and the second from Admin itself. The
    // second Studio tap finds the branch already at its first page and must leave it there.
    struct Case {
        const char* entry;
        const char* lands;
    } cases[] = {
        {"Presenter", "/presenter"},
        {"Admin", "/admin/events"}, // another branch: shown with the
                                    // page it had
        {"Admin", "/admin/people"}, // the current branch: back to its first page
        {"Studio", "/studio"},
        {"Studio", "/studio"},
        {"Profile", "/profile"},
    };
    for (const Case& c : cases) {
        s->openDrawer();
        ASSERT_TRUE(s->isDrawerOpen());
        DrawerItem* item = itemNamed(s->drawer(), QString::fromUtf8(c.entry));
        ASSERT_NE(item, nullptr) << c.entry;
        tap(item);
        EXPECT_EQ(router->location(), QString::fromUtf8(c.lands)) << c.entry;
        EXPECT_FALSE(s->isDrawerOpen()) << c.entry;
        EXPECT_EQ(view->currentPage()->objectName(), QString::fromUtf8(c.lands));
        EXPECT_EQ(s->appBar()->title(), labelForBranch(router->currentBranch()));
        // Exactly the current branch's entry is selected.
        for (size_t i = 0; i < s->drawer()->items().size(); ++i)
            EXPECT_EQ(s->drawer()->items()[i]->isSelected(),
                      s->drawer()->entries()[i].branch == router->currentBranch());
    }
}

TEST_F(ShellTest, MenuButtonOpensTheDrawerAndTheScrimClosesIt) {
    signIn(user("Ada", "Obi"));
    MainShell* s = open(QStringLiteral("/studio"));
    tap(s->appBar()->menuButton());
    ASSERT_TRUE(s->isDrawerOpen());
    QApplication::processEvents();
    const QImage img = grab(s);
    // Drawer on the left over the page, the page dimmed at the right.
    DrawerItem* studio = itemNamed(s->drawer(), QStringLiteral("Studio"));
    // The tile's rectangle is in the item's coordinates, while the image is the whole shell, so it
    // is moved by the item's position in the shell.
    const QRect tile = studio->tileRect().toRect().translated(studio->mapTo(s, QPoint(0, 0)));
    // The expected colour is the accent tint laid over the page colour. Over half of the tile has
    // to show it; the icon and the label cover part of the rest.
    const QColor tinted = ui::blendOver(ui::colorAt(ui::AppColors::sky500, 14),
                                        QColor::fromRgba(ui::AppColors::slate900));
    EXPECT_GT(countColour(img, tile, tinted), tile.width() * tile.height() / 2)
        << "the selected entry's tile";
    // Black at alpha 138 of 255 covers about 54 percent, so each channel keeps roughly 46 percent
    // of its value. All 100 pixels of the patch must match, so it has to lie on plain page, clear
    // of the drawer.
    const QColor dimmed =
        ui::blendOver(QColor(0, 0, 0, 138), QColor::fromRgba(ui::AppColors::slate900));
    EXPECT_EQ(countColour(img, QRect(1000, 400, 10, 10), dimmed), 100);

    QWidget* scrim = s->findChild<QWidget*>(QStringLiteral("drawerScrim"));
    ASSERT_NE(scrim, nullptr);
    // The scrim takes the tap for itself: the drawer closes and the location stays as it was, so
    // nothing on the page below has been pressed.
    tap(scrim, QPointF(1000, 400));
    EXPECT_FALSE(s->isDrawerOpen());
    EXPECT_EQ(router->location(), "/studio");

    // Escape closes it too.
    tap(s->appBar()->menuButton());
    ASSERT_TRUE(s->isDrawerOpen());
    // Sent straight to the drawer, so the test does not depend on which widget has the keyboard
    // focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(s->drawer(), &escape);
    EXPECT_FALSE(s->isDrawerOpen());
}

TEST_F(ShellTest, AppBarDrawsTitleMarkAndActionsInItsColours) {
    MainShell* s = open(QStringLiteral("/studio"));
    ShellAppBar* bar = s->appBar();
    struct Action {
        AppBarIconButton* button;
        const char* icon;
        const char* tooltip;
    } actions[] = {
        {bar->resetButton(), "mingcute--refresh-anticlockwise-1-fill",
         "Reset layout & refresh app info"},
        {bar->fontDecreaseButton(), "ms--text-decrease-rounded", "Smaller text"},
        {bar->fontIncreaseButton(), "ms--text-increase-rounded", "Larger text"},
        {bar->settingsButton(), "mingcute--settings-3-fill", "Settings"},
        {bar->themeToggleButton(), "mingcute--sun-fill", "Light mode"},
    };
    // Starts at the mark's right edge, so the first button has to clear the mark completely. After
    // that each button's left edge must lie beyond the one before it, which makes the order of the
    // list the order on screen.
    int previousX = bar->productMark()->geometry().right();
    for (const Action& a : actions) {
        EXPECT_EQ(a.button->iconAsset(),
                  QStringLiteral("assets/images/icons/%1.svg").arg(QLatin1String(a.icon)));
        EXPECT_EQ(a.button->tooltipText(), QString::fromUtf8(a.tooltip));
        EXPECT_GT(a.button->x(), previousX) << "left to right";
        previousX = a.button->x();
    }
    EXPECT_EQ(bar->menuButton()->iconAsset(), "assets/images/icons/mingcute--menu-fill.svg");
    EXPECT_EQ(bar->productMark()->tooltip()->message(), "Refresh app info");
    EXPECT_EQ(bar->productMark()->text(), "QuorVantis");
    EXPECT_EQ(bar->productMark()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_GT(bar->productMark()->x(), bar->menuButton()->geometry().right());

    // Title centred on the bar.
    EXPECT_EQ(bar->title(), "Studio");
    // Compares the title's centre with the middle of the whole bar, not of the gap between the
    // buttons. The mark and the actions differ in width, so centring in that gap would put it
    // elsewhere.
    EXPECT_EQ(bar->titleRect().left() + bar->titleRect().width() / 2, bar->width() / 2);

    for (bool dark : {true, false}) {
        // The image is taken straight after the switch, so the theme must have reached its final
        // colours without time passing. ThemeHost is shared by the whole program, and the loop
        // leaves it on light.
        ui::ThemeHost::instance().setDark(dark, false);
        const QImage img = grab(bar);
        const QColor fg = dark ? Qt::white : Qt::black;
        const QColor bg = ui::activeTheme().appBar.background;
        // Three pixels from the top in the middle of the bar is above the title's letters, so the
        // plain background is expected exactly, without tolerance.
        EXPECT_EQ(img.pixelColor(bar->width() / 2, 3), bg) << dark;
        // Logo, menu icon and an action icon in the foreground colour.
        const QRect logo = bar->productMark()->logoRect().translated(bar->productMark()->pos());
        // Thin icon strokes have few pixels in the pure foreground colour, so a small count within
        // a tolerance of 10 is enough. The title further down gets 60, as smoothed text is blended
        // even more.
        EXPECT_GT(countColour(img, logo, fg, 10), 20) << dark;
        EXPECT_GT(countColour(img, bar->menuButton()->geometry(), fg, 10), 20) << dark;
        EXPECT_GT(countColour(img, bar->settingsButton()->geometry(), fg, 10), 20) << dark;
        // The title is painted in the centre.
        EXPECT_GT(countColour(img, bar->titleRect(), fg, 60), 20) << dark;
    }
}

TEST_F(ShellTest, ThemeButtonOffersTheOtherMode) {
    MainShell* s = open();
    AppBarIconButton* button = s->appBar()->themeToggleButton();
    struct Step {
        ThemeMode mode;
        const char* icon;
        const char* tooltip;
    } steps[] = {{ThemeMode::light, "mingcute--moon-fill", "Dark mode"},
                 {ThemeMode::dark, "mingcute--sun-fill", "Light mode"},
                 {ThemeMode::light, "mingcute--moon-fill", "Dark mode"}};
    // The button shows the mode it leads to, not the one in use: in dark mode it has the sun and
    // says "Light mode". The three taps therefore go to light, dark and light again.
    EXPECT_EQ(container.read(themeModeNotifierProvider), ThemeMode::dark);
    for (const Step& step : steps) {
        tap(button);
        EXPECT_EQ(container.read(themeModeNotifierProvider), step.mode);
        EXPECT_EQ(button->iconAsset(),
                  QStringLiteral("assets/images/icons/%1.svg").arg(QLatin1String(step.icon)));
        EXPECT_EQ(button->tooltipText(), QString::fromUtf8(step.tooltip));
    }
    // One save is scheduled for each of the three taps.
    EXPECT_EQ(container.read(qv::displaySettingsWriterProvider).scheduled, 3);
}

// A message that stays until it is closed (a failed NDI start) lies over the
// app bar's title, or below the bar where the title has no room for it, never
// over the look toggle and the settings gear; with no app bar (a narrow
// window) it keeps its place at the top.
TEST_F(ShellTest, AMessageLeavesTheAppBarsButtonsFree) {
    MainShell* s = open();
    // One width for each place a message can take: at 1280 it fits into the title, at 760 there is
    // a bar but too little room, so it sits 16 pixels below it, and at 590 there is no bar and it
    // sits 16 pixels from the top.
    for (const int width : {1280, 760, 590}) {
        resizeWindow(width);
        QWidget* window = s->window();
        // A minute on screen keeps the message from going away by itself while its position is
        // checked.
        ui::AppNotification::warning(
            s, QStringLiteral("NDI could not start: no NDI runtime was found."),
            {.title = QStringLiteral("NDI"), .durationMs = 60000});
        QApplication::processEvents();
        const auto toasts = window->findChildren<ui::ToastCard*>();
        ASSERT_FALSE(toasts.isEmpty());
        const QRect toast = toasts.last()->geometry();
        for (QWidget* button : {static_cast<QWidget*>(s->appBar()->themeToggleButton()),
                                static_cast<QWidget*>(s->appBar()->settingsButton())}) {
            // At 590 the bar and its buttons are hidden, and their old geometry says nothing about
            // what the toast covers.
            if (!button->isVisibleTo(window))
                continue;
            const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
            EXPECT_FALSE(toast.intersects(at)) << width << ": toast " << toast.y() << "-"
                                               << toast.bottom() << ", button " << at.y();
        }
        // Over the bar's title where it has room for a row, else below the bar.
        if (toasts.last()->isDocked()) {
            // The title's rectangle is in the bar's coordinates and is mapped to the window, the
            // frame in which the toast's geometry is compared.
            const QRect title(s->appBar()->mapTo(window, s->appBar()->titleRect().topLeft()),
                              s->appBar()->titleRect().size());
            EXPECT_TRUE(title.contains(toast)) << width;
        } else {
            EXPECT_EQ(toast.y(), s->hasAppBar() ? ShellAppBar::kHeight + 16 : 16) << width;
        }
        EXPECT_EQ(toasts.last()->isDocked(), width == 1280) << width;
        // Removed at once, without a closing animation, so that the next width starts without a
        // message and last() is the new one.
        for (ui::ToastCard* t : toasts)
            delete t;
    }
}

TEST_F(ShellTest, FontButtonsStepTheScale) {
    MainShell* s = open();
    ShellAppBar* bar = s->appBar();
    tap(bar->fontIncreaseButton());
    EXPECT_NEAR(container.read(fontScaleProvider), 1.1, 1e-12);
    tap(bar->fontIncreaseButton());
    tap(bar->fontDecreaseButton());
    EXPECT_NEAR(container.read(fontScaleProvider), 1.1, 1e-12);
    // From 1.1 two steps reach 0.9, so the other two taps have to be held at the lower limit.
    // Steps of 0.1 gather rounding errors, hence the tolerance above.
    for (int i = 0; i < 4; ++i)
        tap(bar->fontDecreaseButton());
    EXPECT_DOUBLE_EQ(container.read(fontScaleProvider), 0.9);
}

TEST_F(ShellTest, SettingsButtonOpensTheSettingsDialog) {
    MainShell* s = open();
    tap(s->appBar()->settingsButton());
    // Used here as a lookup: it returns the dialog the button has just opened, and null once that
    // has been closed.
    auto* dialog = settings::openSettingsModal(view->window());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->section(), 0);
    tap(qobject_cast<QAbstractButton*>(dialog->closeButton()));
    EXPECT_EQ(settings::openSettingsModal(view->window()), nullptr);
    // The closed dialog is deleted through a posted event, which processEvents() does not deliver
    // here. Sending it explicitly lets the next check prove that the widget is really gone and not
    // just hidden.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->window()->findChild<settings::SettingsModal*>(), nullptr);
}

// The go-live panel cannot see the dialog: it asks through the requests, and
// the shell opens the dialog at its display section with the colour picker.
TEST_F(ShellTest, ARequestFromAnotherFeatureOpensTheDisplaySectionWithTheColourPicker) {
    MainShell* s = open();
    // A child of the shell on the stack: it is destroyed at the end of this body, while the shell
    // still exists, and takes itself off its parent.
    QWidget asker(s);
    container.read(ui::settingsRequestsProvider)->openDisplaySettings(&asker, true);
    auto* dialog = settings::openSettingsModal(view->window());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->section(), 0);
    // The dialog is there at once, but its picker may open later, so it is waited for.
    EXPECT_TRUE(qv::test::waitUntil([&] {
        return view->window()->findChild<settings::ColorPickerPopover*>(
                   QStringLiteral("bgColorPicker")) != nullptr;
    }));
    dialog->closeDialog();
    EXPECT_EQ(settings::openSettingsModal(view->window()), nullptr);
    // The first dialog has to be deleted before the second request, or the search for a picker
    // below could find the old one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Without the colour picker: the dialog alone.
    container.read(ui::settingsRequestsProvider)->openDisplaySettings(&asker);
    dialog = settings::openSettingsModal(view->window());
    ASSERT_NE(dialog, nullptr);
    // Two rounds of events give a picker that is opened by a queued call time to appear, so that
    // finding none means something.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(
        view->window()->findChild<settings::ColorPickerPopover*>(QStringLiteral("bgColorPicker")),
        nullptr);
    dialog->closeDialog();
}

TEST_F(ShellTest, ResetButtonResetsLayoutAndScaleThenRefreshes) {
    MainShell* s = open();
    // Moves the scale off 1.0, so the reset has something to undo. This tap schedules a save of
    // its own, which is why the count is taken after it.
    tap(s->appBar()->fontIncreaseButton());
    const int savesBefore = container.read(qv::displaySettingsWriterProvider).scheduled;
    auto layoutChanges = 0;
    // The subscription has to stay in scope while the button is tapped. One notification is
    // expected for the whole reset, so column widths and splits must change together, not one
    // after the other.
    auto sub = container.listen(presenter::presenterLayoutProvider,
                                [&](const presenter::PresenterLayoutState&) { ++layoutChanges; });
    tap(s->appBar()->resetButton());
    EXPECT_EQ(layoutChanges, 1);
    const presenter::PresenterLayoutState layout =
        container.read(presenter::presenterLayoutProvider);
    EXPECT_EQ(layout.colFlex, (std::array<int, 4>{25, 25, 25, 25}));
    EXPECT_EQ(layout.colSplit, (std::array<double, 4>{0.25, 0.25, 0.25, 0.25}));
    EXPECT_DOUBLE_EQ(container.read(fontScaleProvider), 1.0);
    // One save for the layout, one for the scale.
    EXPECT_EQ(container.read(qv::displaySettingsWriterProvider).scheduled, savesBefore + 2);
    const auto toasts = view->window()->findChildren<ui::ToastCard*>();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first()->spec().title, "Refreshed");
}

// Signed in where no keyring keeps the session: the console says once that it
// lasts until the program closes; a session the keyring keeps says nothing.
TEST_F(ShellTest, ASessionNoKeyringKeepsIsSaidOnceAfterSigningIn) {
    // Set before signing in, so that the shell already finds the right kind of storage when the
    // user arrives. The same order is kept for the second sign-in below.
    container.notifier(sessionStorageProvider).set(SessionStorage::kept);
    signIn(user("Ada", "Obi"));
    MainShell* s = open();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->window()->findChildren<ui::ToastCard*>().isEmpty());

    auth().put(AuthState::signedOut());
    QApplication::processEvents();
    container.notifier(sessionStorageProvider).set(SessionStorage::thisRunOnly);
    signIn(user("Ada", "Obi"));
    QApplication::processEvents();
    // Asked for again, so the test does not rely on a shell from before the sign-out.
    s = shell();
    ASSERT_TRUE(s);
    QList<ui::ToastCard*> toasts;
    ASSERT_TRUE(qv::test::waitUntil([&] {
        QApplication::processEvents();
        toasts = s->window()->findChildren<ui::ToastCard*>();
        return !toasts.isEmpty();
    }));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first()->spec().title, "Signed in for this run only");
    EXPECT_TRUE(toasts.first()->spec().message.contains("lasts until QuorVantis closes"));
    EXPECT_GE(toasts.first()->spec().durationMs, 8000) << "long enough to read";

    // Setting the same value again and resizing the window are both occasions on which the message
    // could be repeated; the count must stay at one.
    container.notifier(sessionStorageProvider).set(SessionStorage::thisRunOnly);
    resizeWindow(1300);
    QApplication::processEvents();
    EXPECT_EQ(s->window()->findChildren<ui::ToastCard*>().size(), 1) << "said once";
}

// While a sign-out waits for the service (a running session's end), the
// shell says it is signing out over the whole window, closes the drawer and
// lets no click through to the page under it.
TEST_F(ShellTest, ASignOutThatWaitsShowsSigningOutOverTheShell) {
    signIn(user("Ada", "Obi"));
    MainShell* s = open(QStringLiteral("/studio"));
    SigningOutOverlay* overlay = s->signingOutOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->isVisible());
    // The drawer is opened first so that its closing can be seen once the sign-out begins.
    tap(s->appBar()->menuButton());
    ASSERT_TRUE(s->isDrawerOpen());

    // Set directly in place of a real sign-out, which lets the test hold the waiting state for as
    // long as it needs.
    container.notifier(signOutProgressProvider).set(true);
    QApplication::processEvents();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(s->isDrawerOpen());
    EXPECT_EQ(overlay->geometry(), s->rect());
    EXPECT_EQ(overlay->title(), QStringLiteral("Signing out\u2026"));
    // The patch checked below lies near the left edge, where the drawer was open a moment ago, and
    // must show dimmed page throughout.
    const QImage img = grab(s);
    const QColor dimmed =
        ui::blendOver(QColor(0, 0, 0, 138), QColor::fromRgba(ui::AppColors::slate900));
    EXPECT_EQ(countColour(img, QRect(20, 400, 10, 10), dimmed), 100) << "the page is dimmed";
    QWidget* card = overlay->findChild<QWidget*>(QStringLiteral("signingOutCard"));
    ASSERT_NE(card, nullptr);
    const QRect cardRect(card->mapTo(s, QPoint(0, 0)), card->size());
    EXPECT_TRUE(QRect(0, 0, s->width(), s->height()).contains(cardRect));
    // QRect's centre is rounded down, so a pixel of difference is normal: a card from 450 to 749
    // in a shell 1200 wide has its centre at 599, not 600.
    EXPECT_LT(std::abs(cardRect.center().x() - s->width() / 2), 2) << "centred";

    // A click meant for the menu button lands on the overlay.
    const QPoint menu = s->appBar()->menuButton()->mapTo(s, QPoint(5, 5));
    // The point is in the shell's coordinates and can be used on the overlay unchanged, because
    // the overlay has just been shown to cover exactly the shell's rectangle.
    tap(overlay, QPointF(menu));
    EXPECT_FALSE(s->isDrawerOpen());

    container.notifier(signOutProgressProvider).set(false);
    QApplication::processEvents();
    EXPECT_FALSE(overlay->isVisible());
}

} // namespace
} // namespace qv::main_shell::test
