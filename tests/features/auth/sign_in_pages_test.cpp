/*
 * Tests the splash and the three placeholder pages outside a router view, each built directly on
 * the fixture's router. The splash is checked by geometry and pixels after render() has laid it
 * out. The placeholder tests run once for each row of the table at the end, and they follow the
 * back button through the router's redirect to see where it leads.
 */
#include "sign_in_page_fixture.h"

#include "core/ui/app_colors.h"
#include "core/ui/bouncing_dots_loader.h"
#include "features/auth/placeholder_pages.h"
#include "features/auth/product_badge.h"
#include "features/auth/splash_page.h"

#include <QLabel>
#include <QPushButton>

namespace qv::test {
namespace {

class SignInPagesTest : public SignInPageFixture {};

TEST_F(SignInPagesTest, TheSplashShowsTheBadgeTheNameAndTheDotsCentred) {
    auth::SplashPage page(router);
    const QImage image = render(page, QSize(900, 700));
    auto* badge = page.findChild<auth::ProductBadge*>();
    auto* name = page.findChild<QLabel*>(QStringLiteral("productName"));
    auto* dots = page.findChild<ui::BouncingDotsLoader*>();
    ASSERT_TRUE(badge && name && dots);
    EXPECT_FALSE(badge->hasShadow());
    EXPECT_EQ(name->text(), QStringLiteral("QuorVantis"));
    EXPECT_EQ(name->font().family(), QStringLiteral("Baloo 2"));

    // The three rectangles are brought into page coordinates so they can be compared. QRect's
    // bottom() is top + height - 1, which is why the gaps below subtract one more: a bottom of 195
    // and a next top of 212 leave 16 px between. For the same reason a 96 px badge on 900 px spans
    // 402 to 497, and its centre rounds down to 449.
    const QRect b(badge->mapTo(&page, QPoint(0, 0)), badge->size());
    const QRect n(name->mapTo(&page, QPoint(0, 0)), name->size());
    const QRect d(dots->mapTo(&page, QPoint(0, 0)), dots->size());
    EXPECT_EQ(b.center().x(), 450 - 1);
    EXPECT_NEAR(d.center().x(), 450, 1);
    EXPECT_EQ(n.top() - b.bottom() - 1, 16);
    EXPECT_EQ(d.top() - n.bottom() - 1, 24);
    // The group sits in the middle of the page.
    EXPECT_NEAR(b.top(), 700 - d.bottom() - 1, 1);
    EXPECT_EQ(QColor(image.pixel(b.left() + 14, b.top() + 48)),
              QColor::fromRgba(ui::AppColors::sky500));
    EXPECT_EQ(QColor(image.pixel(3, 3)), QColor::fromRgba(ui::AppColors::slate900));
}

TEST_F(SignInPagesTest, TheSplashFollowsTheLightTheme) {
    ui::ThemeHost::instance().setDark(false, false);
    auth::SplashPage page(router);
    const QImage image = render(page, QSize(600, 500));
    EXPECT_EQ(QColor(image.pixel(3, 3)), QColor(Qt::white));
    // The same page object is drawn again, so it has to follow a theme change while it exists and
    // not only read the theme when built.
    ui::ThemeHost::instance().setDark(true, false);
    const QImage dark = render(page, QSize(600, 500));
    EXPECT_EQ(QColor(dark.pixel(3, 3)), QColor::fromRgba(ui::AppColors::slate900));
}

// make returns a new page without a parent; the tests take ownership of it in a unique_ptr.
struct PlaceholderCase {
    const char* name;
    std::function<auth::SignInPlaceholderPage*(router::Router&)> make;
    const char* path;
    const char* title;
    const char* message;
};

class PlaceholderPageTest : public SignInPagesTest,
                            public ::testing::WithParamInterface<PlaceholderCase> {};

TEST_P(PlaceholderPageTest, SaysWhatIsComingAndLeadsBackToSignIn) {
    // The redirect depends on whether the sign-in check has ended, so navigating earlier could
    // lead elsewhere.
    ASSERT_TRUE(waitInitialized());
    const PlaceholderCase& c = GetParam();
    router.go(QString::fromLatin1(c.path));
    // Shows that the redirect lets a signed-out user stay on this path. Otherwise the way back to
    // /login would prove nothing.
    ASSERT_EQ(router.location(), QString::fromLatin1(c.path));
    std::unique_ptr<auth::SignInPlaceholderPage> page(c.make(router));
    render(*page, QSize(800, 600));
    EXPECT_EQ(page->title(), QString::fromLatin1(c.title));
    EXPECT_EQ(page->message(), QString::fromLatin1(c.message));
    auto* message = page->findChild<QLabel*>(QStringLiteral("message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->font().family(), QStringLiteral("Baloo 2"));
    EXPECT_EQ(page->backButton()->text(), QStringLiteral("Back to sign in"));
    EXPECT_EQ(page->backButton()->property("qvButton").toString(), QStringLiteral("text"));

    page->backButton()->click();
    EXPECT_EQ(router.location(), QStringLiteral("/login"));
}

TEST_P(PlaceholderPageTest, WhenSignedInBackToSignInEndsOnThePresenter) {
    ASSERT_TRUE(waitInitialized());
    std::unique_ptr<auth::SignInPlaceholderPage> page(GetParam().make(router));
    // Signing in after the page is built shows that the target isn't fixed at construction. The
    // button leads to sign-in, and the redirect reads the state at that moment and sends the user
    // on to /presenter.
    auth().setState(AuthState::signedIn(User::fromJson(userJson())));
    page->backButton()->click();
    EXPECT_EQ(router.location(), QStringLiteral("/presenter"));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PlaceholderPageTest,
    ::testing::Values(
        PlaceholderCase{"signup", [](router::Router& r) { return new auth::SignupPage(r); },
                        "/signup", "Sign up", "Email signup coming soon"},
        PlaceholderCase{"forgotPassword",
                        [](router::Router& r) { return new auth::ForgotPasswordPage(r); },
                        "/forgot-password", "Reset password", "Password recovery coming soon"},
        PlaceholderCase{"resetPassword",
                        [](router::Router& r) { return new auth::ResetPasswordPage(r); },
                        "/reset-password", "New password", "Password reset coming soon"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qv::test
