/*
 * Exercises navigation over one shared route table of flat pages, redirecting routes and a shell
 * with four branches. Tests about locations use a Router alone; tests about widgets put a
 * RouterView over it and look at the page it shows. Counters filled by the builders reveal when a
 * page or the shell is built anew. The builders refer to those counters, and the view to the
 * router, so each test declares counters, router and view in that order.
 */
#include "platform/router/router.h"
#include "platform/router/router_view.h"
#include "platform/state/container.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>

using namespace qv::router;

namespace {

struct Builds {
    std::map<QString, int> count;
};

// The returned builder copies the name but keeps a reference to the counters. The label's object
// name tells tests which page is showing.
PageBuilder page(Builds& builds, const QString& name) {
    return [&builds, name](Router&, qv::state::Container&, const RouteState& state) {
        ++builds.count[name];
        auto* label = new QLabel(name + "|" + state.location);
        label->setObjectName(name);
        return label;
    };
}

RouterConfig config(Builds& builds, Redirect redirect = {}) {
    RouterConfig c;
    // An entry holds a path, a builder and a redirect target; one with a target has an empty
    // builder, since it is never shown itself.
    c.routes = {{"/", page(builds, "splash"), {}},
                {"/login", page(builds, "login"), {}},
                {"/follow/transcript", {}, "/follow/display"}};
    ShellDef shell;
    shell.builder = [&builds](Router&, qv::state::Container&, QWidget* area) {
        ++builds.count["shell"];
        auto* frame = new QWidget;
        auto* layout = new QVBoxLayout(frame);
        layout->addWidget(area);
        return frame;
    };
    // The position in this list is the branch index: 0 profile, 1 presenter, 2 follow, 3 admin.
    // The path after each route list is the branch's first page.
    shell.branches = {
        {{{"/profile", page(builds, "profile"), {}}}, "/profile"},
        {{{"/presenter", page(builds, "presenter"), {}}}, "/presenter"},
        {{{"/follow/display", page(builds, "follow"), {}}}, "/follow/display"},
        {{{"/admin", {}, "/admin/people"},
          {"/admin/people", page(builds, "people"), {}},
          {"/admin/events", page(builds, "events"), {}}},
         "/admin/people"},
    };
    c.shell = std::move(shell);
    c.redirect = std::move(redirect);
    // Pages get it; these pages do not use it.
    static qv::state::Container container;
    // Only a pointer is stored, so the container is static to outlive this function.
    c.container = &container;
    return c;
}

TEST(RouterTest, RouteLevelRedirectsLeadOn) {
    Builds builds;
    Router router(config(builds));
    router.go("/follow/transcript");
    EXPECT_EQ(router.location(), "/follow/display");
    EXPECT_EQ(router.currentBranch(), 2);
    router.go("/admin");
    EXPECT_EQ(router.location(), "/admin/people");
}

TEST(RouterTest, TopLevelRedirectRunsOnEveryNavigationAndRefresh) {
    Builds builds;
    bool signedIn = false;
    // The flag is captured by reference, so each run of the redirect sees its current value.
    // Signed out, "/presenter" leads to "/login", for which the redirect returns nothing, and the
    // chain ends.
    Router router(config(builds, [&](const QString& path) -> std::optional<QString> {
        if (!signedIn && path != "/login")
            return QString("/login");
        if (signedIn && path == "/login")
            return QString("/presenter");
        return std::nullopt;
    }));
    // No go call came first: construction already runs the redirect.
    EXPECT_EQ(router.location(), "/login");
    router.go("/presenter");
    EXPECT_EQ(router.location(), "/login");
    signedIn = true;
    // Setting the flag moves nothing; refresh runs the redirect again on "/login", which now leads
    // to "/presenter".
    router.refresh();
    EXPECT_EQ(router.location(), "/presenter");
}

TEST(RouterTest, RedirectLoopEndsOnTheErrorPage) {
    Builds builds;
    // The chain never settles: "/login" gives "/profile", which gives "/login" again.
    Router router(config(builds, [](const QString& path) -> std::optional<QString> {
        return path == "/login" ? QString("/profile") : QString("/login");
    }));
    EXPECT_FALSE(router.current().ok());
    EXPECT_TRUE(router.current().error.startsWith("Too many redirects"));
}

TEST(RouterTest, UnknownPathShowsTheErrorPage) {
    Builds builds;
    Router router(config(builds));
    RouterView view(router);
    router.go("/nowhere?x=1");
    EXPECT_TRUE(view.showsError());
    EXPECT_EQ(view.errorText(), "Page not found: /nowhere?x=1");
    router.go("/login");
    EXPECT_FALSE(view.showsError());
}

TEST(RouterTest, BranchesKeepTheirPageAndAreBuiltOnlyWhenShown) {
    Builds builds;
    Router router(config(builds));
    RouterView view(router);
    router.go("/admin/events");
    QWidget* events = view.currentPage();
    EXPECT_EQ(builds.count["presenter"], 0);
    router.goBranch(1);
    EXPECT_EQ(router.location(), "/presenter");
    router.goBranch(3);
    // Returning to a branch restores its last location, not its first page, and the same widget.
    EXPECT_EQ(router.location(), "/admin/events");
    EXPECT_EQ(view.currentPage(), events);
    EXPECT_EQ(builds.count["events"], 1);
    EXPECT_EQ(builds.count["shell"], 1);
}

TEST(RouterTest, TappingTheCurrentBranchReturnsToItsFirstPage) {
    Builds builds;
    Router router(config(builds));
    router.go("/admin/events");
    // Branch 3 is already current, so this call resets it instead of restoring "/admin/events".
    router.goBranch(3);
    EXPECT_EQ(router.location(), "/admin/people");
}

TEST(RouterTest, FlatPagesReplaceTheShellAndEachOther) {
    Builds builds;
    Router router(config(builds));
    RouterView view(router);
    EXPECT_EQ(view.currentPage()->objectName(), "splash");
    router.go("/presenter");
    EXPECT_NE(view.shell(), nullptr);
    router.go("/login");
    EXPECT_EQ(view.shell(), nullptr);
    EXPECT_EQ(view.currentPage()->objectName(), "login");
    router.go("/presenter");
    // Showing "/login" dropped the shell and its branch pages with it, so coming back builds both
    // a second time.
    EXPECT_EQ(builds.count["shell"], 2);
    EXPECT_EQ(builds.count["presenter"], 2);
}

TEST(RouterTest, AWidgetInsideABranchPageFindsTheRouterOfItsView) {
    Builds builds;
    Router router(config(builds));
    RouterView view(router);
    router.go("/presenter");
    auto* inside = new QWidget(view.currentPage());
    EXPECT_EQ(routerOf(inside), &router);
    routerOf(inside)->go("/follow/display");
    EXPECT_EQ(router.location(), "/follow/display");
    QWidget outside;
    EXPECT_EQ(routerOf(&outside), nullptr);
    EXPECT_EQ(routerOf(nullptr), nullptr);
}

} // namespace
