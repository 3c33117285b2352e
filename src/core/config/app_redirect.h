#pragma once

#include <QString>
#include <optional>

namespace qv::config {

// What the redirect needs of the sign-in state, read afresh on each navigation.
struct RedirectAuth {
    enum class Status { initial, loading, authenticated, unauthenticated, error };
    bool initialized = false;
    Status status = Status::initial;
    bool isAdmin = false;
};

// "/login", "/signup", "/forgot-password", "/reset-password".
bool isSignInPage(const QString& path);

// The application's redirect for the matched path (no query): a new location,
// or nothing to stay. pendingDeepLink keeps the location asked for while the
// sign-in state was unknown, until it is used once. Never throws.
std::optional<QString> appRedirect(const RedirectAuth& auth, const QString& path,
                                   QString& pendingDeepLink);

} // namespace qv::config
