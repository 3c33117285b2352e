#pragma once

#include "core/services/auth/user.h"

#include <QString>
#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

namespace qv {

class ApiClient;

// The service's sign-in and user endpoints.
class AuthRepository {
public:
    explicit AuthRepository(std::shared_ptr<ApiClient> api);

    // GET "/api/v1/user": the reply's "user".
    QCoro::Task<User> getCurrentUser();
    // Exchanges a desktop authorization code for the session token and user.
    QCoro::Task<std::pair<QString, User>>
    signInWithGoogleDesktop(QString code, QString codeVerifier, QString redirectUri);
    // Tells the service the session ends; every error is swallowed.
    QCoro::Task<> logout();

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace qv
