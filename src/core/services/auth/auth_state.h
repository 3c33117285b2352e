#pragma once

#include "core/services/auth/user.h"

#include <QString>
#include <optional>

namespace qv {

enum class AuthStatus { initial, loading, authenticated, unauthenticated, error };

// Who is signed in, replaced whole on every change.
struct AuthState {
    AuthStatus status = AuthStatus::initial;
    std::optional<User> user;
    std::optional<QString> errorMessage;
    // True once the first restore attempt has ended; stays true.
    bool initialized = false;

    static AuthState starting() { return {}; }
    static AuthState signingIn() { return {AuthStatus::loading, std::nullopt, std::nullopt, true}; }
    static AuthState signedIn(User user) {
        return {AuthStatus::authenticated, std::move(user), std::nullopt, true};
    }
    // With a notice when the program signed the user out by itself.
    static AuthState signedOut(std::optional<QString> notice = std::nullopt) {
        return {AuthStatus::unauthenticated, std::nullopt, std::move(notice), true};
    }
    static AuthState failed(QString message) {
        return {AuthStatus::error, std::nullopt, std::move(message), true};
    }

    bool isAuthenticated() const { return status == AuthStatus::authenticated; }
};

} // namespace qv
