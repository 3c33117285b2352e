// The administration pages as the program's own route table builds them.

#include "app/router_fixture.h"
#include "features/admin/admin_events_page.h"
#include "features/admin/admin_people.h"
#include "features/admin/admin_people_page.h"
#include "features/admin/admin_repository.h"
#include "features/admin/admin_shell.h"
#include "features/main/main_shell.h"
#include "features/main/nav_drawer.h"
#include "platform/router/router_view.h"

#include <QApplication>
#include <QPushButton>

namespace qv::test {
namespace {

class AdminRoutesTest : public RouterFixture {};

TEST_F(AdminRoutesTest, TheAdminEntryLeadsToPeopleAndTheSegmentsSwitchPages) {
    // The argument sets whether the stored account has the admin flag; the other test passes
    // false.
    storedSession(true);
    service.on("GET", "/api/v1/admin/users", FakeResponse::json({{"users", Json::array()}}));
    service.on("GET", "/api/v1/admin/system", FakeResponse::json(Json::object()));
    service.on("GET", "/api/v1/admin/events", FakeResponse::json({{"events", Json::array()}}));
    router::Router& r = router();
    router::RouterView view(r);
    view.resize(1200, 800);
    view.show();
    ASSERT_TRUE(waitInitialized());

    r.go(QStringLiteral("/admin"));
    QApplication::processEvents();
    // The bare /admin address has no page of its own and ends at the people page.
    EXPECT_EQ(r.location(), "/admin/people");
    auto* shell = qobject_cast<admin::AdminShell*>(view.currentPage());
    ASSERT_NE(shell, nullptr);
    EXPECT_NE(qobject_cast<admin::AdminPeoplePage*>(shell->child()), nullptr);
    EXPECT_TRUE(shell->tabBar()->segment(0)->isChecked());

    shell->tabBar()->segment(1)->click();
    QApplication::processEvents();
    EXPECT_EQ(r.location(), "/admin/events");
    // The current page is fetched again instead of reusing the earlier pointer, since a navigation
    // may replace the shell and delete the old one.
    auto* events = qobject_cast<admin::AdminShell*>(view.currentPage());
    ASSERT_NE(events, nullptr);
    EXPECT_NE(qobject_cast<admin::AdminEventsPage*>(events->child()), nullptr);
    EXPECT_TRUE(events->tabBar()->segment(1)->isChecked());

    // The people page's requests end before this test's clock goes.
    EXPECT_TRUE(waitUntil([&] {
        // The user list and the system info load through separate requests, so both have to be
        // finished.
        return !container.read(admin::adminPeopleProvider).loading &&
               !container.read(admin::adminSystemInfoProvider).isLoading();
    }));
}

TEST_F(AdminRoutesTest, AnAccountWithoutTheFlagNeverReachesTheConsole) {
    storedSession(false);
    router::Router& r = router();
    router::RouterView view(r);
    view.show();
    ASSERT_TRUE(waitInitialized());
    // Aims at the inner page directly, so the refusal can't depend on passing through /admin
    // first.
    r.go(QStringLiteral("/admin/people"));
    QApplication::processEvents();
    EXPECT_NE(r.location(), "/admin/people");
    // The cast also gives null when no page is shown, so this holds wherever the account is sent
    // instead. Checking the widget as well as the address catches a console that is built under
    // another location.
    EXPECT_EQ(qobject_cast<admin::AdminShell*>(view.currentPage()), nullptr);
}

} // namespace
} // namespace qv::test
