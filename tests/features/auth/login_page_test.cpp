/*
 * Checks the login page against the fixture's container, router and fake service: its texts, its
 * layout and colours, and how it follows the sign-in state. A test that needs a page gets it from
 * signedOutPage() and then goes one of two ways. It sets a state on the notifier with setState()
 * and reads the widgets, or it presses the button and lets the flow run through the launcher and
 * the service. Tests that press the button end with settleReports(), because the flow sends its
 * reports without waiting for them.
 */
#include "sign_in_page_fixture.h"

#include "core/providers/app_version_provider.h"
#include "core/ui/app_colors.h"
#include "core/ui/app_icon.h"
#include "core/ui/bouncing_dots_loader.h"
#include "core/ui/theme_host.h"
#include "features/auth/feature_pill.h"
#include "features/auth/login_page.h"
#include "features/auth/product_badge.h"
#include "support/drawn_colour.h"
#include "support/look_scope.h"
#include "support/task_probe.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace qv::test {
namespace {

using auth::LoginPage;

// Base of the plain tests and of both parameterized suites below, so they share one way to build a
// page and one test for visibility. shown() asks isHidden(), which reads the widget's own flag;
// isVisible() would also depend on every ancestor being visible.
class LoginPageTest : public SignInPageFixture {
protected:
    // Waits for the first sign-in check before building, so a test starts from a settled state and
    // a late end of that check can't overwrite a state it sets. The wait is an EXPECT because
    // ASSERT returns without a value and doesn't compile in a function that returns one.
    std::unique_ptr<LoginPage> signedOutPage() {
        EXPECT_TRUE(waitInitialized());
        auto page = std::make_unique<LoginPage>(router, container);
        page->resize(800, 760);
        page->show();
        return page;
    }
    // Visible among its siblings (the page itself is never shown on screen).
    static bool shown(QWidget* w) { return !w->isHidden(); }
};

TEST_F(LoginPageTest, SignedOutItOffersGoogleAndNamesTheFeatures) {
    auto page = signedOutPage();
    QPushButton* button = page->signInButton();
    EXPECT_TRUE(shown(button));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Continue with Google"));
    EXPECT_EQ(button->iconSize(), QSize(26, 26));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_FALSE(shown(page->loader()));
    EXPECT_FALSE(shown(page->errorLabel()));

    // The labels are found by object name, so renaming "productName" or "tagline" in the page
    // breaks this test. The ASSERTs stop it before a null pointer is used.
    const auto name = page->findChild<QLabel*>(QStringLiteral("productName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("QuorVantis"));
    const auto tagline = page->findChild<QLabel*>(QStringLiteral("tagline"));
    ASSERT_NE(tagline, nullptr);
    EXPECT_FALSE(tagline->text().isEmpty());
    EXPECT_NE(page->findChild<auth::ProductBadge*>(), nullptr);
    EXPECT_TRUE(page->findChild<auth::ProductBadge*>()->hasShadow());

    struct Pill {
        const char* icon;
        const char* label;
    };
    const Pill expected[] = {
        {"assets/images/icons/mingcute--mic-fill.svg", "Live transcription"},
        {"assets/images/icons/mingcute--radar-2-line.svg", "Scripture detection"},
        {"assets/images/icons/mingcute--monitor-line.svg", "Projector display"},
        {"assets/images/icons/mingcute--search-2-fill.svg", "Word study tools"},
    };
    const auto pills = page->pills();
    // The pills are compared by index, so their order counts too. A wrong size must end the test
    // here, before the loop reads past the end.
    ASSERT_EQ(pills.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(pills[i]->iconAsset(), QString::fromLatin1(expected[i].icon));
        EXPECT_EQ(pills[i]->label(), QString::fromLatin1(expected[i].label));
        EXPECT_EQ(pills[i]->color(), QColor::fromRgba(ui::AppColors::slate400));
        EXPECT_FALSE(ui::renderIcon(pills[i]->iconAsset(), 14).isNull());
    }
    // Two rows of two: the first two share a line above the other two.
    page->grab();
    // Positions mean something only once the layout has run, which the grab() above brings about.
    EXPECT_EQ(pills[0]->y(), pills[1]->y());
    EXPECT_EQ(pills[2]->y(), pills[3]->y());
    EXPECT_LT(pills[0]->y(), pills[2]->y());
    EXPECT_LT(pills[2]->y() + pills[2]->height(), button->y());
}

// At 1400 px the width limit applies: the column is 420 wide and starts at (1400 - 420) / 2 = 490.
// The position is written with the literal 420, so a changed kMaxColumnWidth fails here and can't
// pass unnoticed.
TEST_F(LoginPageTest, TheColumnIsAtMost420WideBetween32PxMargins) {
    auto page = signedOutPage();
    const QImage image = render(*page, QSize(1400, 800));
    QPushButton* button = page->signInButton();
    EXPECT_EQ(button->width(), LoginPage::kMaxColumnWidth);
    EXPECT_EQ(button->mapTo(page.get(), QPoint(0, 0)).x(), (1400 - 420) / 2);

    // Too narrow for the full column, so the margins decide: with 32 px on both sides, 380 - 64 =
    // 316 is left. The same page is laid out again, which shows that the button shrinks as well as
    // grows.
    render(*page, QSize(380, 800));
    EXPECT_EQ(button->width(), 380 - 2 * LoginPage::kSideMargin);
    EXPECT_EQ(button->mapTo(page.get(), QPoint(0, 0)).x(), LoginPage::kSideMargin);
}

TEST_F(LoginPageTest, ItIsDrawnOnThePageBackgroundWithTheAccentBadge) {
    auto page = signedOutPage();
    const QImage image = render(*page, QSize(800, 760));
    // The column takes up at most 420 of the 800 px, so a point this close to the corner shows the
    // bare background. It is slate900 because the fixture sets the dark theme.
    EXPECT_EQ(QColor(image.pixel(4, 4)), QColor::fromRgba(ui::AppColors::slate900));
    auto* badge = page->findChild<auth::ProductBadge*>();
    const QPoint origin = badge->mapTo(page.get(), QPoint(0, 0));
    EXPECT_EQ(badge->size(), QSize(96, 96));
    // Inside the rounded corner the square is the accent; the middle holds
    // the logo in white.
    EXPECT_EQ(QColor(image.pixel(origin + QPoint(14, 48))),
              QColor::fromRgba(ui::AppColors::sky500));
    // Counts exact white in the middle 56 by 56 px of the badge, 3136 pixels in all. Blended
    // pixels at the logo's edges don't count, so the limit of 200 is far below the full area.
    int white = 0;
    for (int y = 20; y < 76; ++y)
        for (int x = 20; x < 76; ++x)
            if (QColor(image.pixel(origin + QPoint(x, y))) == QColor(Qt::white))
                ++white;
    EXPECT_GT(white, 200);
    // The Google logo carries its own colours on the outlined button.
    const QImage logo = page->signInButton()->icon().pixmap(QSize(26, 26)).toImage();
    // The pixmap can be larger than 26 px on a screen with a higher pixel ratio, hence "at least".
    EXPECT_GE(logo.width(), 26);
    // Only nearly opaque, clearly saturated pixels count. A logo tinted in one grey or white would
    // give none.
    int coloured = 0;
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            if (qAlpha(logo.pixel(x, y)) > 200 && QColor(logo.pixel(x, y)).saturation() > 100)
                ++coloured;
    EXPECT_GT(coloured, 50);
}

// Reached with Tab, the outlined sign-in button marks its focus along its own
// rounded outline, in the accent: the style's square focus frame (a pale
// fill with a square edge) is not drawn inside it on the light page.
TEST_F(LoginPageTest, AButtonReachedWithTabKeepsItsRoundedShapeOnTheLightPage) {
    // Set before the page is built, so the page is created in the light look. The fixture's
    // constructor has chosen the dark one.
    LookScope light(false);
    auto page = signedOutPage();
    QPushButton* button = page->signInButton();
    // A widget has focus only while its window is the active one, so without this the hasFocus()
    // check below would fail.
    QApplication::setActiveWindow(page.get());
    button->setFocus(Qt::TabFocusReason);
    // Qt hands this window attribute to the style as the sign that focus came from the keyboard.
    // Without it a style may leave its focus frame out, and the test would pass without having
    // tried the case it is about.
    page->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    ASSERT_TRUE(button->hasFocus());
    const QImage image = render(*page, QSize(800, 760));
    const QPoint at = button->mapTo(page.get(), QPoint(0, 0));
    // The row at half height is clear of the rounded corners, so from 4 px inwards only a fill or
    // a focus frame could change the background.
    const int middle = at.y() + button->height() / 2;
    const QColor page_ = QColor::fromRgba(ui::AppColors::white);
    // Inside the outline, left of the logo and the label: the page itself.
    for (int x = at.x() + 4; x < at.x() + 40; ++x)
        EXPECT_EQ(QColor(image.pixel(x, middle)), page_) << "x " << x - at.x();
    // Its corner stays round: the pixel in the very corner is the page.
    EXPECT_EQ(QColor(image.pixel(at.x() + 1, at.y() + 1)), page_);
    // The focus shows in the outline's own colour change, along its edge.
    EXPECT_GT(qv::test::pixelsNear(image.copy(at.x(), at.y(), 3, button->height()),
                                   ui::activeTheme().input.focusedBorder, 60),
              button->height() / 2);
}

// One row of the state table: the state to set and what the page must then show. "button" stands
// for both shown and enabled.
struct StateCase {
    const char* name;
    AuthState state;
    bool button;
    bool loader;
    QString error; // empty: no error line
};

class LoginPageStateTest : public LoginPageTest, public ::testing::WithParamInterface<StateCase> {};

// Sets the state directly, with no flow behind it. The widgets are read straight after setState()
// with no event loop turn between, so the page has to update within that call.
TEST_P(LoginPageStateTest, FollowsTheSignInState) {
    auto page = signedOutPage();
    const StateCase& c = GetParam();
    auth().setState(c.state);
    EXPECT_EQ(shown(page->signInButton()), c.button);
    // A hidden button must be disabled as well, so that click() does nothing while a sign-in runs.
    EXPECT_EQ(page->signInButton()->isEnabled(), c.button);
    EXPECT_EQ(shown(page->loader()), c.loader);
    EXPECT_EQ(shown(page->errorLabel()), !c.error.isEmpty());
    if (!c.error.isEmpty())
        EXPECT_EQ(page->errorLabel()->text(), c.error);
    // Checked in every row, including those where the line is hidden, so the colour can't depend
    // on there being an error.
    EXPECT_EQ(page->errorLabel()->palette().color(QPalette::WindowText),
              ui::accentText(ui::AppColors::red500).now());
    // Back to signed out: the plain page again.
    auth().setState(AuthState::signedOut());
    // A loader or message left over from the row's state would be caught here.
    EXPECT_TRUE(shown(page->signInButton()));
    EXPECT_FALSE(shown(page->loader()));
    EXPECT_FALSE(shown(page->errorLabel()));
}

// A free function, because the table below is filled before any fixture object exists.
User someUser() {
    return User::fromJson(userJson());
}

// A message is shown as it is, and a missing or empty one becomes "Sign-in failed". A notice on a
// signed-out state uses the same line although nothing failed. When signed in the page keeps its
// button, since leaving the page is the router's task. The names become part of the test names, so
// they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    States, LoginPageStateTest,
    ::testing::Values(StateCase{"signedOut", AuthState::signedOut(), true, false, {}},
                      StateCase{"signingIn", AuthState::signingIn(), false, true, {}},
                      StateCase{"signedOutWithANotice",
                                AuthState::signedOut(AuthNotifier::kSessionRefusedNotice), true,
                                false, AuthNotifier::kSessionRefusedNotice},
                      StateCase{"failedWithItsMessage",
                                AuthState::failed("ApiException(500): down"), true, false,
                                "ApiException(500): down"},
                      StateCase{"failedWithoutAMessage",
                                AuthState{AuthStatus::error, std::nullopt, std::nullopt, true},
                                true, false, "Sign-in failed"},
                      StateCase{"failedWithAnEmptyMessage", AuthState::failed(QString()), true,
                                false, "Sign-in failed"},
                      StateCase{"signedIn", AuthState::signedIn(someUser()), true, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginPageTest, PressingShowsTheLoaderAtOnceAndASecondPressStartsNothing) {
    auto page = signedOutPage();
    // Chosen before the press, so the flow stays in its loading state until the clock is moved.
    launcher->mode = RedirectFollowingLauncher::Mode::NeverReturn;
    QPushButton* button = page->signInButton();
    button->click();
    // Synchronously: no event has been processed since the press.
    EXPECT_EQ(authState().status, AuthStatus::loading);
    EXPECT_FALSE(shown(button));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(shown(page->loader()));
    button->click();
    // click() does nothing on a disabled button, so the press above says nothing about the
    // handler. Emitting the signal directly gets past the button and shows that a second start is
    // refused behind it too.
    QMetaObject::invokeMethod(button, "clicked", Q_ARG(bool, false));
    ASSERT_TRUE(waitUntil([&] { return launcher->opened.size() >= 1; }));
    // The condition never holds, so this just runs for its full time. A second launch that was
    // merely slow would show up in the count below.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(launcher->opened.size(), 1);
    EXPECT_EQ(authState().status, AuthStatus::loading);

    // The browser never came back: after five minutes the page offers the
    // button again.
    time.advance(GoogleAuthService::kRedirectTimeoutMs);
    // A timeout ends as signed out and not as an error, so no message appears. It shares the
    // report code auth-019 with the case below where the user denies access.
    ASSERT_TRUE(waitUntil([&] { return authState().status == AuthStatus::unauthenticated; }));
    EXPECT_TRUE(shown(button));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(shown(page->loader()));
    settleReports(QStringLiteral("auth-019"));
}

// One way a sign-in can end. The script prepares the fake service and launcher before the press;
// the last report's code tells the test what to wait for before it is torn down.
struct PressCase {
    const char* name;
    std::function<void(FakeService&, RedirectFollowingLauncher&)> script;
    AuthStatus status;
    const char* errorContains; // nullptr: no error line
    const char* lastReport;
};

class LoginPagePressTest : public LoginPageTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(LoginPagePressTest, ThePressRunsTheRealFlowAndThePageShowsItsEnd) {
    auto page = signedOutPage();
    GetParam().script(service, *launcher);
    page->signInButton()->click();
    // The press sets the loading state before click() returns, so this wait can't be met by the
    // state from before the press.
    ASSERT_TRUE(waitUntil([&] { return authState().status != AuthStatus::loading; }));
    EXPECT_EQ(authState().status, GetParam().status);
    EXPECT_TRUE(shown(page->signInButton()));
    EXPECT_FALSE(shown(page->loader()));
    if (GetParam().errorContains) {
        EXPECT_TRUE(shown(page->errorLabel()));
        EXPECT_TRUE(page->errorLabel()->text().contains(QLatin1String(GetParam().errorContains)))
            << page->errorLabel()->text().toStdString();
    } else {
        EXPECT_FALSE(shown(page->errorLabel()));
    }
    // Unauthenticated here means the redirect brought no code, so there is nothing to exchange and
    // the service must not be asked. The other two ends need exactly one exchange.
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/google-desktop").size(),
              GetParam().status == AuthStatus::unauthenticated ? 0 : 1);
    settleReports(QString::fromLatin1(GetParam().lastReport));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, LoginPagePressTest,
    ::testing::Values(
        PressCase{"signsIn",
                  [](FakeService& s, RedirectFollowingLauncher&) {
                      s.on("POST", "/api/v1/auth/google-desktop",
                           FakeResponse::json({{"token", "tok"}, {"user", userJson()}}));
                  },
                  AuthStatus::authenticated, nullptr, "auth-021"},
        PressCase{"theExchangeFails",
                  [](FakeService& s, RedirectFollowingLauncher&) {
                      // The service's own message has to reach the error line. The test looks for
                      // it with contains(), so other text may stand around it.
                      s.on("POST", "/api/v1/auth/google-desktop",
                           FakeResponse::json(422, {{"message", "Invalid authorization code"}}));
                  },
                  AuthStatus::error, "Invalid authorization code", "auth-003"},
        PressCase{"theUserDeniesAccess",
                  [](FakeService&, RedirectFollowingLauncher& l) {
                      // Answers as Google does on a refusal: an error instead of a code, with the
                      // request's own state value sent back so that the redirect still matches the
                      // request.
                      l.redirectQuery = [](const QUrlQuery& q) {
                          return "error=access_denied&state=" +
                                 q.queryItemValue(QStringLiteral("state")).toUtf8();
                      };
                  },
                  AuthStatus::unauthenticated, nullptr, "auth-019"}),
    [](const auto& info) { return std::string(info.param.name); });

// versionLine() turns a value into text without a page. In the last row the failure still carries
// an earlier version, and the error wins: the line is empty and not "v1.4.2+57".
TEST_F(LoginPageTest, TheVersionLineShowsTheBuildOrWaitsOrStaysEmpty) {
    struct Case {
        const char* name;
        state::AsyncValue<QString> value;
        QString line;
    };
    const Case cases[] = {
        {"known", state::AsyncValue<QString>::data("1.4.2+57"), "v1.4.2+57"},
        {"reading", state::AsyncValue<QString>::loading(), "v…"},
        {"failed",
         state::AsyncValue<QString>::failure(std::make_exception_ptr(Error("no package"))), ""},
        {"failedOnARereading",
         state::AsyncValue<QString>::failure(std::make_exception_ptr(Error("no package")),
                                             QStringLiteral("1.4.2+57")),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoginPage::versionLine(c.value), c.line);
    }
}

TEST_F(LoginPageTest, TheVersionLineFollowsTheVersionProvider) {
    // Keeps the version read open until the test resolves it, so the waiting text can be seen
    // first. The lambda holds a copy, and resolving the original still reaches it.
    Deferred<QString> version;
    state::FutureProvider<QString> pending("pendingVersion",
                                           [version](state::Ref&) -> QCoro::Task<QString> {
                                               const QString text = co_await version;
                                               co_return text;
                                           });
    // The override must come before the page is built, or the page would start with the real
    // provider.
    container.overrideWith(appVersionProvider, pending);
    auto page = signedOutPage();
    EXPECT_EQ(page->versionLabel()->text(), QStringLiteral("v…"));
    EXPECT_TRUE(shown(page->versionLabel()));
    version.resolve(QStringLiteral("1.4.2+57"));
    // The coroutine may resume only on a later turn of the event loop, so the new text is waited
    // for.
    ASSERT_TRUE(waitUntil([&] { return page->versionLabel()->text() != QStringLiteral("v…"); }));
    EXPECT_EQ(page->versionLabel()->text(), QStringLiteral("v1.4.2+57"));
}

TEST_F(LoginPageTest, AFailedVersionReadShowsNoLine) {
    state::FutureProvider<QString> failing("failingVersion",
                                           [](state::Ref&) -> QCoro::Task<QString> {
                                               throw Error("no package");
                                               // Never reached, but it makes the lambda a
                                               // coroutine. Without it the exception would leave
                                               // the call itself and would not be stored in the
                                               // task.
                                               co_return QString();
                                           });
    container.overrideWith(appVersionProvider, failing);
    auto page = signedOutPage();
    // Waits on the provider and not on the label, so a label still showing "v…" after the failure
    // fails the checks below.
    ASSERT_TRUE(waitUntil([&] { return container.read(appVersionProvider).hasError(); }));
    EXPECT_FALSE(shown(page->versionLabel()));
    EXPECT_TRUE(page->versionLabel()->text().isEmpty());
}

} // namespace
} // namespace qv::test
