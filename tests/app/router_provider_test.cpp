/*
 * Runs the program's router against the real sign-in state and checks where each navigation ends.
 * Most tests choose a stored session or none, read the router from the container, wait for the
 * start-up check and then go to a path. A RouterView on the router shows which page, shell or
 * error the location produces. The remaining tests look at what hangs on the location: the hold on
 * the display, the redirect after a change of sign-in state, and the end of a replaced router.
 */
#include "router_fixture.h"

#include "core/services/auth/user.h"
#include "features/admin/admin_shell.h"
#include "features/follow/follow_display_page.h"
#include "features/live_output/display_screen.h"
#include "features/live_output/live_display_page.h"
#include "features/main/main_shell.h"
#include "features/presenter/presenter_page.h"
#include "features/studio/studio_page.h"
#include "platform/router/router_view.h"

namespace qv::test {
namespace {

using router::RouterView;

// How often a router announced a new location.
struct MoveCount {
    // The context object is the receiver, so the connection ends with this counter and the lambda
    // cannot run on a dead one. The QObject member also keeps the struct from being copied, which
    // would leave the captured pointer at the first copy.
    explicit MoveCount(router::Router& r) {
        QObject::connect(&r, &router::Router::locationChanged, &context, [this] { ++count; });
    }
    QObject context;
    int count = 0;
};

// ------------------------------------------------------------------ start

struct DeepLinkCase {
    const char* name;
    // Whether a stored session is there for the start-up check to restore.
    bool session;
    const char* landsOn;
    const char* kept; // the location still remembered afterwards
};

class DeepLinkTest : public RouterFixture, public ::testing::WithParamInterface<DeepLinkCase> {};

// Both cases ask for /studio before the check has ended and are held at "/". With a session the
// router then goes on to /studio and forgets the link; without one it lands on /login and keeps
// /studio for after the sign-in.
TEST_P(DeepLinkTest, ShowsTheSplashWhileTheCheckRunsThenLandsWhereTheStateSays) {
    const DeepLinkCase& c = GetParam();
    if (c.session)
        storedSession();
    router::Router& r = router();
    RouterView view(r);
    r.go(QStringLiteral("/studio"));
    EXPECT_EQ(r.location(), "/");
    ASSERT_NE(view.currentPage(), nullptr);
    EXPECT_EQ(view.shell(), nullptr);
    EXPECT_FALSE(authState().initialized);

    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(r.location(), QString::fromLatin1(c.landsOn));
    EXPECT_EQ(app::pendingDeepLink(), QString::fromLatin1(c.kept));
    if (c.session) {
        // Branches count from 0 in the drawer's order, so the studio, the fifth, is 4.
        EXPECT_EQ(r.currentBranch(), 4);
        EXPECT_NE(qobject_cast<main_shell::MainShell*>(view.shell()), nullptr);
        EXPECT_NE(qobject_cast<studio::StudioPage*>(view.currentPage()), nullptr);
    } else {
        EXPECT_EQ(view.shell(), nullptr);
        EXPECT_FALSE(view.showsError());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeepLinkTest,
                         ::testing::Values(DeepLinkCase{"SignedIn", true, "/studio", ""},
                                           DeepLinkCase{"SignedOut", false, "/login", "/studio"}),
                         [](const auto& info) { return std::string(info.param.name); });

class RouterProviderTest : public RouterFixture {};

TEST_F(RouterProviderTest, WithoutADeepLinkASignedInStartEndsOnThePresenter) {
    storedSession();
    router::Router& r = router();
    RouterView view(r);
    EXPECT_EQ(r.location(), "/");
    ASSERT_TRUE(waitInitialized());
    EXPECT_EQ(r.location(), "/presenter");
    EXPECT_NE(qobject_cast<presenter::PresenterPage*>(view.currentPage()), nullptr);
}

// ------------------------------------------------------------------ live display

struct LiveDisplayCase {
    const char* name;
    // The enum has no name of its own; its values are reached through the struct, as in
    // LiveDisplayCase::checking.
    enum { checking, signedOut, signedIn } when;
};

class LiveDisplayTest : public RouterFixture,
                        public ::testing::WithParamInterface<LiveDisplayCase> {};

// The live display is exempt from the redirects: it opens while the check still runs, signed out
// and signed in alike. The wake lock's record must then be exactly one hold and, once the view has
// gone, one release.
TEST_P(LiveDisplayTest, IsShownInEverySignInStateAndKeepsTheDisplayAwake) {
    const LiveDisplayCase& c = GetParam();
    if (c.when == LiveDisplayCase::checking) {
        store->value = QStringLiteral("tok-stored");
        // The answer is held back, so the check stays unfinished for the whole test; the other two
        // cases wait for its end before they navigate.
        service.on("GET", "/api/v1/user", FakeResponse::json({}).hang());
    } else if (c.when == LiveDisplayCase::signedIn) {
        storedSession();
    }
    router::Router& r = router();
    if (c.when != LiveDisplayCase::checking)
        ASSERT_TRUE(waitInitialized());
    {
        // The inner scope destroys the view, and the page with it, before the release is checked
        // below.
        RouterView view(r);
        r.go(QStringLiteral("/live-display"));
        EXPECT_EQ(r.location(), "/live-display");
        EXPECT_NE(qobject_cast<live_output::LiveDisplayPage*>(view.currentPage()), nullptr);
        EXPECT_EQ(authState().initialized, c.when != LiveDisplayCase::checking);
        ASSERT_TRUE(waitUntil([&] { return wakeLock->calls == std::vector<bool>{true}; }));
    }
    // The page goes with its view, and its hold on the display with it.
    ASSERT_TRUE(waitUntil([&] { return wakeLock->calls == std::vector<bool>{true, false}; }));
    EXPECT_EQ(WakelockManager::holders(), 0);
    // Lets go of the answer held back in the checking case before the fixture is taken down.
    service.releaseHeld();
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveDisplayTest,
                         ::testing::Values(LiveDisplayCase{"BeforeTheCheckEnds",
                                                           LiveDisplayCase::checking},
                                           LiveDisplayCase{"SignedOut", LiveDisplayCase::signedOut},
                                           LiveDisplayCase{"SignedIn", LiveDisplayCase::signedIn}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ navigation

struct NavigationCase {
    const char* name;
    bool signedIn;
    bool admin;
    const char* to;
    const char* landsOn;
    // An empty name skips this check, as in the cases that land on /login.
    const char* page;  // object name of the page shown
    const char* inner; // of the page inside it, if any
};

class NavigationTest : public RouterFixture,
                       public ::testing::WithParamInterface<NavigationCase> {};

// The check has ended before the view is made, so the splash plays no part: go() must settle on
// the final location at once, with no waiting before the expectations.
TEST_P(NavigationTest, LandsOnThePageTheStateAllows) {
    const NavigationCase& c = GetParam();
    if (c.signedIn)
        storedSession(c.admin);
    router::Router& r = router();
    ASSERT_TRUE(waitInitialized());
    RouterView view(r);
    r.go(QString::fromLatin1(c.to));
    EXPECT_EQ(r.location(), QString::fromLatin1(c.landsOn));
    ASSERT_NE(view.currentPage(), nullptr);
    if (*c.page)
        EXPECT_EQ(view.currentPage()->objectName(), QString::fromLatin1(c.page));
    if (*c.inner)
        EXPECT_NE(view.currentPage()->findChild<QWidget*>(QString::fromLatin1(c.inner)), nullptr);
}

// The pairs show what the record decides: /admin/events stays for an admin but becomes /presenter
// for another user. The bare /admin leads an admin on to /admin/people, where the page found is
// the admin shell and the people page sits inside it. /follow/transcript gives way to
// /follow/display when signed in and to /login when signed out.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationTest,
    ::testing::Values(
        NavigationCase{"NonAdminAtAdminEvents", true, false, "/admin/events", "/presenter",
                       "presenterPage", ""},
        NavigationCase{"NonAdminAtAdmin", true, false, "/admin", "/presenter", "presenterPage", ""},
        NavigationCase{"AdminAtAdmin", true, true, "/admin", "/admin/people", "adminShell",
                       "adminPeoplePage"},
        NavigationCase{"AdminAtAdminEvents", true, true, "/admin/events", "/admin/events",
                       "adminShell", "adminEventsPage"},
        NavigationCase{"FollowTranscriptSignedIn", true, false, "/follow/transcript",
                       "/follow/display", "followDisplayPage", ""},
        NavigationCase{"FollowTranscriptSignedOut", false, false, "/follow/transcript", "/login",
                       "", ""},
        NavigationCase{"SignUpWhileSignedIn", true, false, "/signup", "/presenter", "presenterPage",
                       ""},
        NavigationCase{"Profile", true, false, "/profile", "/profile", "profilePage", ""},
        NavigationCase{"ProfileSignedOut", false, false, "/profile", "/login", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RouterProviderTest, AnUnknownPathShowsTheErrorPage) {
    storedSession();
    router::Router& r = router();
    ASSERT_TRUE(waitInitialized());
    RouterView view(r);
    r.go(QStringLiteral("/no/such/page"));
    EXPECT_TRUE(view.showsError());
    // The error takes the place of a page, so code that uses currentPage() must expect null here.
    EXPECT_EQ(view.currentPage(), nullptr);
    EXPECT_TRUE(view.errorText().contains(QStringLiteral("/no/such/page")));
    // A known page afterwards shows normally again.
    r.go(QStringLiteral("/studio"));
    EXPECT_FALSE(view.showsError());
    EXPECT_NE(qobject_cast<studio::StudioPage*>(view.currentPage()), nullptr);
}

// The hold on the display follows the page in front, not the page's lifetime. The page pointer is
// kept to prove this: after a visit to the studio the same object comes back, although its hold
// had been released in between.
TEST_F(RouterProviderTest, TheFollowDisplayKeepsTheDisplayAwakeWhileShown) {
    storedSession();
    router::Router& r = router();
    ASSERT_TRUE(waitInitialized());
    RouterView view(r);
    view.resize(800, 450);
    view.show();
    r.go(QStringLiteral("/follow/display"));
    auto* page = qobject_cast<follow::FollowDisplayPage*>(view.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->screen()->inputs().placeholder,
              QString::fromUtf8("Waiting for the presenter to go live…"));
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 1; }));
    // Another branch in front keeps the follow page but lets the display sleep.
    r.go(QStringLiteral("/studio"));
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 0; }));
    r.go(QStringLiteral("/follow/display"));
    EXPECT_EQ(qobject_cast<follow::FollowDisplayPage*>(view.currentPage()), page);
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 1; }));
    // Signing out takes the shell and its pages away.
    test::run(auth().signOut());
    EXPECT_EQ(r.location(), "/login");
    ASSERT_TRUE(waitUntil([&] { return WakelockManager::holders() == 0; }));
    // Two holds and two releases: the first visit, the studio in front, the return, and the
    // sign-out.
    EXPECT_EQ(wakeLock->calls, (std::vector<bool>{true, false, true, false}));
}

// ------------------------------------------------------------------ refresh

TEST_F(RouterProviderTest, ANewUserRecordWithTheSameStatusDoesNotRerunTheRedirect) {
    // Starts as an admin, so that the later loss of the right would matter if the redirect ran
    // again.
    storedSession(/*admin=*/true);
    router::Router& r = router();
    ASSERT_TRUE(waitInitialized());
    r.go(QStringLiteral("/admin/events"));
    ASSERT_EQ(r.location(), "/admin/events");

    // Made after the navigation to /admin/events, so that move is not counted.
    MoveCount moves(r);
    Json demoted = userJson();
    demoted["is_admin"] = false;
    // The user is still signed in, only without the admin right. The router stays where it is, on
    // a page this record would no longer open, until something navigates.
    auth().replaceUser(User::fromJson(demoted));
    ASSERT_FALSE(authState().user->isAdmin);
    EXPECT_EQ(moves.count, 0);
    EXPECT_EQ(r.location(), "/admin/events");
    // The next navigation reads the new record.
    r.go(QStringLiteral("/admin/people"));
    EXPECT_EQ(r.location(), "/presenter");

    // A change of status does re-run it.
    moves.count = 0;
    // Signing out changes the status itself, so the redirect runs without a call to go(). One
    // announcement is expected, with no stop at another location on the way to /login.
    test::run(auth().signOut());
    EXPECT_EQ(moves.count, 1);
    EXPECT_EQ(r.location(), "/login");
}

TEST_F(RouterProviderTest, ADisposedRouterHearsNoMoreOfTheSignInState) {
    // This shared pointer keeps the first router alive after the container has dropped it, so its
    // silence can be checked.
    auto first = container.read(app::routerProvider);
    MoveCount firstMoves(*first);
    // Makes the next read build a new router. This happens before the check ends, so the change of
    // state arrives when both objects exist.
    container.invalidate(app::routerProvider);
    auto second = container.read(app::routerProvider);
    ASSERT_NE(first, second);
    ASSERT_TRUE(waitInitialized());
    // No session is stored, so the live router moves to /login; the disposed one must still be at
    // "/", with no move announced.
    EXPECT_EQ(second->location(), "/login");
    EXPECT_EQ(firstMoves.count, 0);
    EXPECT_EQ(first->location(), "/");
}

} // namespace
} // namespace qv::test
