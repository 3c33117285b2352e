/*
 * Runs the real profile page against a scripted sign-in state and checks its label texts, its
 * geometry and its rendered pixels. The fixture replaces the auth provider in its own container,
 * and the tests push states through that replacement while a page is open or before one is built.
 * Window and page widths are set separately because window width governs the page's own app bar,
 * while page width governs how wide the column may grow.
 */
#include "core/services/auth/auth_notifier.h"
#include "core/ui/app_colors.h"
#include "core/ui/scaled_text.h"
#include "core/ui/theme_host.h"
#include "features/profile/profile_page.h"
#include "platform/state/providers.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace qv::profile {
namespace {

class ScriptedAuth : public AuthNotifier {
public:
    AuthState build(state::Ref&) override { return AuthState::signedOut(); }
    void put(AuthState next) { setState(std::move(next)); }
};

User user(const char* first, const char* last, const char* email) {
    User u;
    u.id = QStringLiteral("7");
    u.firstName = QString::fromUtf8(first);
    u.lastName = QString::fromUtf8(last);
    u.email = QString::fromUtf8(email);
    return u;
}

// A new QImage holds uninitialised pixels, so it is cleared first; otherwise areas the widget
// leaves unpainted would read as noise.
QImage grab(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w->render(&img);
    return img;
}

class ProfilePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ThemeHost::instance().setDark(true, false);
        container.overrideWith(authNotifierProvider, scriptedAuth);
    }
    void TearDown() override { window.reset(); }
    // The cast is valid only because SetUp() puts scriptedAuth behind the provider before a test
    // can call this.
    ScriptedAuth& auth() {
        return static_cast<ScriptedAuth&>(container.notifier(authNotifierProvider));
    }

    // The page at pageWidth inside a window of windowWidth.
    ProfilePage* open(int windowWidth, int pageWidth, int height = 600) {
        // Replacing the window deletes the previous one with its child page, so a pointer from an
        // earlier open() dangles from here on.
        window = std::make_unique<QWidget>();
        window->resize(windowWidth, height);
        auto* page = new ProfilePage(container, window.get());
        // Pins the page to the window's right edge: open(1200, 1000) puts it at x = 200.
        page->setGeometry(windowWidth - pageWidth, 0, pageWidth, height);
        window->show();
        QApplication::processEvents();
        return page;
    }

    state::NotifierProvider<AuthNotifier> scriptedAuth{
        "scriptedAuth", state::Lifetime::KeepAlive,
        [] { return std::make_unique<ScriptedAuth>(); }};
    state::Container container;
    std::unique_ptr<QWidget> window;
};

TEST_F(ProfilePageTest, GreetsTheAccountByName) {
    ProfilePage* page = open(1200, 1000);
    struct Case {
        std::optional<User> user;
        const char* name;
        const char* email;
    } cases[] = {
        {user("Ada", "Obi", "ada@example.org"), "Ada Obi", "ada@example.org"},
        {user("", "", "x@example.org"), "Signed in", "x@example.org"},
        {user("Ada", "", "a@example.org"), "Ada", "a@example.org"},
        {std::nullopt, "Signed in", ""},
    };
    // No events are processed between put() and the checks, so the labels must follow the state
    // synchronously. With both names empty the name falls back to "Signed in" but the e-mail
    // stays.
    for (const Case& c : cases) {
        auth().put(c.user ? AuthState::signedIn(*c.user) : AuthState::signedOut());
        EXPECT_EQ(page->welcomeLabel()->text(), "Welcome");
        EXPECT_EQ(page->nameLabel()->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(page->emailLabel()->text(), QString::fromUtf8(c.email));
    }
    // Welcome, 4 px, name, 4 px, e-mail from the top of the padded column.
    auth().put(AuthState::signedIn(user("Ada", "Obi", "ada@example.org")));
    QApplication::processEvents();
    EXPECT_EQ(page->welcomeLabel()->geometry().topLeft(), QPoint(24, 24));
    // QRect::bottom() is top + height - 1, so + 1 reaches the first row below the label before the
    // 4 px gap.
    EXPECT_EQ(page->nameLabel()->y(), page->welcomeLabel()->geometry().bottom() + 1 + 4);
    EXPECT_EQ(page->emailLabel()->y(), page->nameLabel()->geometry().bottom() + 1 + 4);
    EXPECT_EQ(page->nameLabel()->style().fontSize, 28);
    EXPECT_EQ(page->welcomeLabel()->shownColor(), QColor::fromRgba(ui::AppColors::slate400));
    EXPECT_EQ(page->emailLabel()->shownColor(), QColor::fromRgba(ui::AppColors::slate400));
}

TEST_F(ProfilePageTest, ColumnWidthFollowsTheAvailableWidth) {
    struct Case {
        int window, page;
        int maxWidth, columnWidth;
        bool ownAppBar;
    } cases[] = {
        {1200, 700, 520, 520, false}, // wide window, narrow page
        {1200, 759, 520, 520, false},  {1200, 760, 960, 760, false}, {1200, 800, 960, 800, false},
        {1400, 1200, 960, 960, false}, {599, 599, 520, 520, true}, // narrow window: own app bar
        {500, 500, 520, 500, true},
    };
    // The column gets the smaller of its maximum and the page width: from a page width of 760 the
    // maximum is 960, yet the column is 760 wide.
    for (const Case& c : cases) {
        ProfilePage* page = open(c.window, c.page);
        EXPECT_EQ(page->columnMaxWidth(), c.maxWidth) << c.window << "/" << c.page;
        EXPECT_EQ(page->column()->width(), c.columnWidth) << c.window << "/" << c.page;
        EXPECT_EQ(page->hasOwnAppBar(), c.ownAppBar) << c.window << "/" << c.page;
        // Centred horizontally in the page.
        const int left = page->column()->mapTo(page, QPoint(0, 0)).x();
        // An odd remainder cannot be split evenly: 759 - 520 leaves 239, or 119 and 120, hence the
        // tolerance.
        EXPECT_NEAR(left, (page->width() - page->column()->width()) / 2, 1)
            << c.window << "/" << c.page;
    }
}

TEST_F(ProfilePageTest, NarrowWindowShowsItsOwnAppBar) {
    auth().put(AuthState::signedIn(user("Ada", "Obi", "ada@example.org")));
    ProfilePage* page = open(500, 500);
    ASSERT_TRUE(page->hasOwnAppBar());
    EXPECT_EQ(page->ownAppBar()->geometry(), QRect(0, 0, 500, 56));
    EXPECT_EQ(page->welcomeLabel()->mapTo(page, QPoint(0, 0)).y(), 56 + 24);
    const QImage img = grab(page);
    EXPECT_EQ(img.pixelColor(5, 5), ui::activeTheme().appBar.background);
    EXPECT_EQ(img.pixelColor(5, 500), QColor::fromRgba(ui::AppColors::slate900));
    // "Profile" is written in the middle of the bar.
    int white = 0;
    // Scans 100 by 36 pixels around the bar's centre, x = 250. A low floor on light pixels proves
    // text was drawn without depending on exact glyph shapes.
    for (int x = 200; x < 300; ++x)
        for (int y = 10; y < 46; ++y)
            if (img.pixelColor(x, y).lightness() > 200)
                ++white;
    EXPECT_GT(white, 30);

    // Widening the window gives the bar back to the shell.
    window->resize(800, 600);
    // No layout ties the page to the window, so it has to be resized by hand.
    page->setGeometry(0, 0, 800, 600);
    QApplication::processEvents();
    EXPECT_FALSE(page->hasOwnAppBar());
    EXPECT_EQ(page->welcomeLabel()->mapTo(page, QPoint(0, 0)).y(), 24);
}

} // namespace
} // namespace qv::profile
