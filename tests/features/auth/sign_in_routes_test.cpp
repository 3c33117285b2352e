/*
 * Runs the sign-in pages through the application's route table, with a RouterView that creates the
 * page for the current location. The first test follows a signed-out start from the splash to the
 * login page and then visits the other pages by path. The second signs in from the login page and
 * checks that the router, not the page, moves on to the presenter.
 */
#include "app/router_fixture.h"

#include "features/auth/login_page.h"
#include "features/auth/placeholder_pages.h"
#include "features/auth/splash_page.h"
#include "platform/router/router_view.h"

#include <QPushButton>

namespace qv::test {
namespace {

using router::RouterView;

class SignInRoutesTest : public RouterFixture {};

TEST_F(SignInRoutesTest, TheRouteTableShowsTheSignInPagesSignedOut) {
    router::Router& r = router();
    RouterView view(r);
    // Before the sign-in check ends: the splash.
    EXPECT_EQ(r.location(), QStringLiteral("/"));
    // The view has to exist before waitInitialized(), because the splash is only there until the
    // sign-in check ends.
    EXPECT_NE(qobject_cast<auth::SplashPage*>(view.currentPage()), nullptr);
    ASSERT_TRUE(waitInitialized());
    // The redirect may follow the end of the check a little later, so the location is waited for.
    ASSERT_TRUE(waitUntil([&] { return r.location() == QStringLiteral("/login"); }));
    EXPECT_NE(qobject_cast<auth::LoginPage*>(view.currentPage()), nullptr);

    struct Case {
        const char* path;
        std::function<bool(QWidget*)> isThePage;
    };
    const Case cases[] = {
        {"/signup", [](QWidget* w) { return qobject_cast<auth::SignupPage*>(w) != nullptr; }},
        {"/forgot-password",
         [](QWidget* w) { return qobject_cast<auth::ForgotPasswordPage*>(w) != nullptr; }},
        {"/reset-password",
         [](QWidget* w) { return qobject_cast<auth::ResetPasswordPage*>(w) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        r.go(QString::fromLatin1(c.path));
        EXPECT_EQ(r.location(), QString::fromLatin1(c.path));
        EXPECT_TRUE(c.isThePage(view.currentPage()));
    }
}

TEST_F(SignInRoutesTest, SigningInOnTheLoginPageLeadsToThePresenter) {
    // The answer is in place before the press; the token in it is the one expected in the store
    // below.
    service.on("POST", "/api/v1/auth/google-desktop",
               FakeResponse::json({{"token", "tok-new"}, {"user", userJson()}}));
    router::Router& r = router();
    RouterView view(r);
    ASSERT_TRUE(waitInitialized());
    ASSERT_TRUE(waitUntil([&] { return r.location() == QStringLiteral("/login"); }));
    auto* page = qobject_cast<auth::LoginPage*>(view.currentPage());
    ASSERT_NE(page, nullptr);
    page->signInButton()->click();
    // The page itself never navigates; the router's redirect does once the
    // status turns authenticated.
    EXPECT_EQ(r.location(), QStringLiteral("/login"));
    ASSERT_TRUE(waitUntil([&] { return r.location() == QStringLiteral("/presenter"); }));
    EXPECT_EQ(authState().status, AuthStatus::authenticated);
    // Signing in must also save the new token, not only change the state.
    EXPECT_EQ(store->value, QStringLiteral("tok-new"));
    // Its reports go unawaited: let the last one be answered while this
    // test's service and clock are still there.
    ASSERT_TRUE(waitForReport(QStringLiteral("auth-021")));
    waitUntil([] { return false; }, 100);
}

} // namespace
} // namespace qv::test
