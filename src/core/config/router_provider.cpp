/*
 * Builds the application's router: the page table, the shell with its branches and the redirect.
 * For a redirect, the sign-in state is read from the container, reduced to a RedirectAuth and
 * given to appRedirect, while g_pendingDeepLink carries an early request from one call to a later
 * one. In the other direction, AuthChangeNotifier listens to the sign-in state and refreshes the
 * router when its status changes. routerProvider ties these together and ends the listening on
 * disposal.
 */
#include "core/config/router_provider.h"

#include "core/config/app_redirect.h"
#include "core/services/auth/auth_notifier.h"
#include "features/admin/admin_events_page.h"
#include "features/admin/admin_people_page.h"
#include "features/admin/admin_shell.h"
#include "features/auth/login_page.h"
#include "features/auth/placeholder_pages.h"
#include "features/auth/splash_page.h"
#include "features/follow/follow_display_page.h"
#include "features/main/main_shell.h"
#include "features/presenter/live_display_page.h"
#include "features/presenter/presenter_page.h"
#include "features/profile/profile_page.h"
#include "features/studio/studio_page.h"
#include "platform/router/router.h"

#include <optional>

namespace qv::config {

namespace {

// Asked for before the sign-in state was known; handed out once after sign-in.
QString g_pendingDeepLink;

// ---- Pages whose constructors take the router.

QWidget* mainShell(router::Router& router, QWidget* branchArea) {
    return new shell::MainShell(router, branchArea);
}
QWidget* splashPage(router::Router& router) {
    return new signin::SplashPage(router);
}
QWidget* loginPage(router::Router& router) {
    return new signin::LoginPage(router);
}
QWidget* signupPage(router::Router& router) {
    return new signin::SignupPage(router);
}
QWidget* forgotPasswordPage(router::Router& router) {
    return new signin::ForgotPasswordPage(router);
}
QWidget* resetPasswordPage(router::Router& router) {
    return new signin::ResetPasswordPage(router);
}
// Takes the router only to fit the function type that page() accepts.
QWidget* profilePage(router::Router&) {
    return new profile::ProfilePage;
}

// ---- The table.

router::PageBuilder page(QWidget* (*make)(router::Router&)) {
    // Captures just the function pointer. The router arrives as an argument when the page is
    // built, which lets the table be filled before the router exists.
    return [make](router::Router& r, const router::RouteState&) { return make(r); };
}
// For pages that need neither router nor route: Page must be a QWidget with a default constructor.
template <typename Page> router::PageBuilder page() {
    return [](router::Router&, const router::RouteState&) -> QWidget* { return new Page; };
}
template <typename Page> router::PageBuilder adminPage() {
    // Each build wraps a new page in a new AdminShell, and at.path tells the shell which admin
    // path it is showing.
    return [](router::Router& r, const router::RouteState& at) -> QWidget* {
        return new admin::AdminShell(&r, at.path, new Page);
    };
}

// Maps the status by name instead of casting, so the two enums need not list their values in the
// same order. A value outside the listed cases would leave the default, initial.
RedirectAuth redirectAuthOf(const AuthState& auth) {
    RedirectAuth out;
    out.initialized = auth.initialized;
    switch (auth.status) {
    case AuthStatus::initial:
        out.status = RedirectAuth::Status::initial;
        break;
    case AuthStatus::loading:
        out.status = RedirectAuth::Status::loading;
        break;
    case AuthStatus::authenticated:
        out.status = RedirectAuth::Status::authenticated;
        break;
    case AuthStatus::unauthenticated:
        out.status = RedirectAuth::Status::unauthenticated;
        break;
    case AuthStatus::error:
        out.status = RedirectAuth::Status::error;
        break;
    }
    // A missing user record counts as no administrator. The flag says nothing about being signed
    // in; appRedirect tests the status beside it.
    out.isAdmin = auth.user && auth.user->isAdmin;
    return out;
}

// The redirect stored in the result holds container by reference, so the container must outlive
// the config and the router made from it.
router::RouterConfig routerConfig(state::Container& container) {
    router::RouterConfig config;
    config.initialLocation = QStringLiteral("/");
    // A row has either a page builder or another path to go to: /follow/transcript has no page and
    // names /follow/display.
    config.routes = {
        {QStringLiteral("/"), page(splashPage), {}},
        {QStringLiteral("/login"), page(loginPage), {}},
        {QStringLiteral("/signup"), page(signupPage), {}},
        {QStringLiteral("/forgot-password"), page(forgotPasswordPage), {}},
        {QStringLiteral("/reset-password"), page(resetPasswordPage), {}},
        {QStringLiteral("/live-display"), page<presenter::LiveDisplayPage>(), {}},
        {QStringLiteral("/follow/transcript"), {}, QStringLiteral("/follow/display")},
    };
    router::ShellDef shell;
    shell.builder = mainShell;
    // Each branch lists its routes and then one path of its own. That path has to be a route with
    // a page, which is why the admin branch names /admin/people and not its first row, /admin.
    shell.branches = {
        {{{QStringLiteral("/profile"), page(profilePage), {}}}, QStringLiteral("/profile")},
        {{{QStringLiteral("/presenter"), page<presenter::PresenterPage>(), {}}},
         QStringLiteral("/presenter")},
        {{{QStringLiteral("/follow/display"), page<follow::FollowDisplayPage>(), {}}},
         QStringLiteral("/follow/display")},
        {{{QStringLiteral("/admin"), {}, QStringLiteral("/admin/people")},
          {QStringLiteral("/admin/people"), adminPage<admin::AdminPeoplePage>(), {}},
          {QStringLiteral("/admin/events"), adminPage<admin::AdminEventsPage>(), {}}},
         QStringLiteral("/admin/people")},
        {{{QStringLiteral("/studio"), page<studio::StudioPage>(), {}}}, QStringLiteral("/studio")},
    };
    config.shell = std::move(shell);
    // Read, not watched: the sign-in state as it is at this navigation.
    config.redirect = [&container](const QString& path) -> std::optional<QString> {
        try {
            return appRedirect(redirectAuthOf(container.read(authNotifierProvider)), path,
                               g_pendingDeepLink);
        } catch (...) {
            return std::nullopt;
        }
    };
    return config;
}

// Refreshes the router when the sign-in status changes; a new user record
// with the same status does not count.
class AuthChangeNotifier {
public:
    // The callback captures this, so the object must stay at one address and be disposed of before
    // it is destroyed.
    AuthChangeNotifier(state::Container& container, router::Router& router) : router_(router) {
        subscription_ = container.listen(authNotifierProvider, [this](const AuthState& next) {
            // lastStatus_ starts empty, so the first state delivered refreshes the router whatever
            // its status. After that, loading followed by authenticated refreshes twice, while
            // authenticated followed by authenticated refreshes once.
            if (lastStatus_ == next.status)
                return;
            lastStatus_ = next.status;
            router_.refresh();
        });
    }
    void dispose() { subscription_.close(); }

private:
    router::Router& router_;
    std::optional<AuthStatus> lastStatus_;
    state::Subscription subscription_;
};

} // namespace

// Gives a copy and leaves the stored location in place; only the redirect uses it up.
QString pendingDeepLink() {
    return g_pendingDeepLink;
}

const state::Provider<std::shared_ptr<router::Router>> routerProvider(
    "routerProvider",
    [](state::Ref& ref) {
        state::Container& container = ref.container();
        // One router per run; a fresh container (tests) starts with nothing kept.
        g_pendingDeepLink.clear();
        auto router = std::make_shared<router::Router>(routerConfig(container));
        // Holds the router by reference only. The dispose closure below owns both objects, so the
        // router is still there when the subscription is closed.
        auto refresher = std::make_shared<AuthChangeNotifier>(container, *router);
        // The subscription goes before the router it refreshes.
        ref.onDispose([refresher, router] { refresher->dispose(); });
        return router;
    },
    state::Lifetime::KeepAlive);

} // namespace qv::config
