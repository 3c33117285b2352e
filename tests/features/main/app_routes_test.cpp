// The shell and the profile page as the program's own route table builds
// them, for a session restored at start.

#include "app/router_fixture.h"
#include "core/ui/scaled_text.h"
#include "features/main/main_shell.h"
#include "features/main/nav_drawer.h"
#include "features/main/shell_app_bar.h"
#include "features/profile/profile_page.h"
#include "platform/router/router_view.h"
#include "shell_fixture.h"

#include <QApplication>

namespace qv::test {
namespace {

class AppRoutesTest : public RouterFixture {};

TEST_F(AppRoutesTest, BranchesShowInTheMainShellAndTheProfileGreetsTheUser) {
    // Stored before the router and the view are made, so the session is already there when they
    // start.
    storedSession(true);
    router::Router& r = router();
    router::RouterView view(r);
    view.resize(1200, 800);
    view.show();
    ASSERT_TRUE(waitInitialized());
    ASSERT_EQ(r.location(), "/presenter");
    auto* shell = qobject_cast<main_shell::MainShell*>(view.shell());
    // The cast gives null for a shell of another type, and the pointer is used all through the
    // test, so a failure stops here.
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->hasAppBar());
    EXPECT_EQ(shell->appBar()->title(), "Presenter");
    EXPECT_EQ(shell->drawer()->entries().size(), 5u) << "an admin account";

    r.go(QStringLiteral("/profile"));
    QApplication::processEvents();
    // Compares the pointers, so a new shell with the same look would fail.
    EXPECT_EQ(view.shell(), shell) << "the shell stays while a branch is shown";
    EXPECT_EQ(shell->appBar()->title(), "Profile");
    auto* profile = qobject_cast<profile::ProfilePage*>(view.currentPage());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->nameLabel()->text(), "Ada Obi");
    EXPECT_EQ(profile->emailLabel()->text(), "pastor@example.org");
    EXPECT_FALSE(profile->hasOwnAppBar());

    r.go(QStringLiteral("/follow/display"));
    // Lets work queued by the route change run before the shell is read.
    QApplication::processEvents();
    EXPECT_TRUE(shell->isBare());

    // Signing out leaves the shell for the sign-in page.
    r.go(QStringLiteral("/presenter"));
    shell->openDrawer();
    main_shell::test::tap(shell->drawer()->signOutItem());
    // The route is polled, as it need not have changed by the time the tap returns.
    ASSERT_TRUE(waitUntil([&] { return r.location() == "/login"; }));
    // The view has let go of its shell by now, so the pointer taken earlier is not used after
    // this.
    EXPECT_EQ(view.shell(), nullptr);
}

} // namespace
} // namespace qv::test
