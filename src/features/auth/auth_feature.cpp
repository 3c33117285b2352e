/*
 * Registers the routes for the start, sign-in, sign-up and password pages. Each entry pairs a path
 * with a builder, so registering creates no page; a page is made when its builder is called.
 */
#include "features/auth/auth_feature.h"

#include "core/registry/feature_registry.h"
#include "features/auth/login_page.h"
#include "features/auth/placeholder_pages.h"
#include "features/auth/splash_page.h"

namespace qv::auth {

namespace {
// For pages whose constructor needs only the router. The page is created without a parent and
// returned as a raw pointer.
template <typename Page> router::PageBuilder withRouter() {
    return [](router::Router& r, state::Container&, const router::RouteState&) -> QWidget* {
        return new Page(r);
    };
}
} // namespace

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addRoute({QStringLiteral("/"), withRouter<SplashPage>(), {}});
    registry.addRoute({QStringLiteral("/login"), registry::pageWithRouter<LoginPage>(), {}});
    registry.addRoute({QStringLiteral("/signup"), withRouter<SignupPage>(), {}});
    registry.addRoute({QStringLiteral("/forgot-password"), withRouter<ForgotPasswordPage>(), {}});
    registry.addRoute({QStringLiteral("/reset-password"), withRouter<ResetPasswordPage>(), {}});
}

} // namespace qv::auth
