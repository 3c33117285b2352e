/*
 * Picks the target of a navigation by tests whose order matters. Before the sign-in state is
 * initialized, a path other than the root or /live-display is stored and sent to the root, which
 * forwards it later: /studio asked for early gives "/" now and /studio once authenticated.
 */
#include "core/config/app_redirect.h"

namespace qv::config {

bool isSignInPage(const QString& path) {
    return path == QLatin1String("/login") || path == QLatin1String("/signup") ||
           path == QLatin1String("/forgot-password") || path == QLatin1String("/reset-password");
}

std::optional<QString> appRedirect(const RedirectAuth& auth, const QString& path,
                                   QString& pendingDeepLink) {
    using Status = RedirectAuth::Status;
    const QString root = QStringLiteral("/");
    const QString presenter = QStringLiteral("/presenter");
    const QString login = QStringLiteral("/login");

    if (path == QLatin1String("/live-display"))
        return std::nullopt;
    if (!auth.initialized) {
        if (path == root)
            return std::nullopt;
        pendingDeepLink = path;
        return root;
    }
    if (path == root) {
        if (auth.status != Status::authenticated)
            return login;
        // Emptied as it is read, so the next visit to the root leads to /presenter.
        const QString pending = std::exchange(pendingDeepLink, QString());
        if (!pending.isEmpty() && pending != root)
            return pending;
        return presenter;
    }
    // Must precede the /admin test, which would move an administrator to /presenter while the
    // status is loading.
    if (auth.status == Status::loading || auth.status == Status::error)
        return std::nullopt;
    if (auth.status == Status::authenticated && isSignInPage(path))
        return presenter;
    if ((auth.status == Status::initial || auth.status == Status::unauthenticated) &&
        !isSignInPage(path))
        return login;
    // The slash in the prefix keeps a path such as "/administer" out.
    if ((path == QLatin1String("/admin") || path.startsWith(QLatin1String("/admin/"))) &&
        !(auth.status == Status::authenticated && auth.isAdmin))
        return presenter;
    return std::nullopt;
}

} // namespace qv::config
