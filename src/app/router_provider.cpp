#include "app/router_provider.h"

#include "app/feature_list.h"
#include "core/registry/feature_registry.h"

#include "core/config/app_redirect.h"
#include "core/services/auth/auth_notifier.h"
#include "platform/router/router.h"

#include <optional>

namespace qv::app {

namespace {

// Asked for before the sign-in state was known; handed out once after sign-in.
QString g_pendingDeepLink;

config::RedirectAuth redirectAuthOf(const AuthState& auth) {
    config::RedirectAuth out;
    out.initialized = auth.initialized;
    switch (auth.status) {
    case AuthStatus::initial:
        out.status = config::RedirectAuth::Status::initial;
        break;
    case AuthStatus::loading:
        out.status = config::RedirectAuth::Status::loading;
        break;
    case AuthStatus::authenticated:
        out.status = config::RedirectAuth::Status::authenticated;
        break;
    case AuthStatus::unauthenticated:
        out.status = config::RedirectAuth::Status::unauthenticated;
        break;
    case AuthStatus::error:
        out.status = config::RedirectAuth::Status::error;
        break;
    }
    out.isAdmin = auth.user && auth.user->isAdmin;
    return out;
}

router::RouterConfig routerConfig(state::Container& container) {
    router::RouterConfig config;
    config.initialLocation = QStringLiteral("/");
    const registry::FeatureRegistry& features = app::programFeatures();
    config.routes = features.routes();
    config.shell = features.shell();
    config.container = &container;
    // Read, not watched: the sign-in state as it is at this navigation.
    config.redirect = [&container](const QString& path) -> std::optional<QString> {
        try {
            return config::appRedirect(redirectAuthOf(container.read(authNotifierProvider)), path,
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
    AuthChangeNotifier(state::Container& container, router::Router& router) : router_(router) {
        subscription_ = container.listen(authNotifierProvider, [this](const AuthState& next) {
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
        auto refresher = std::make_shared<AuthChangeNotifier>(container, *router);
        // The subscription goes before the router it refreshes.
        ref.onDispose([refresher, router] { refresher->dispose(); });
        return router;
    },
    state::Lifetime::KeepAlive);

} // namespace qv::app
