/*
 * Turns the service's user, sign-in and logout endpoints into typed results. A reply passes
 * through the JSON helpers, and one without the expected parts becomes a FormatError; transport
 * errors from the client reach the caller too, except on logout. It keeps no token itself, so the
 * caller has to store the returned one and give it to the client.
 */
#include "core/services/auth/auth_repository.h"

#include "base/errors.h"
#include "base/json/json.h"
#include "core/services/api/api_client.h"

namespace qv {

namespace {

User userOf(const Json& reply) {
    const Json* user = jsonObject(reply, "user");
    if (!user)
        throw FormatError("the service's reply has no \"user\" object");
    return User::fromJson(*user);
}

} // namespace

AuthRepository::AuthRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<User> AuthRepository::getCurrentUser() {
    const Json reply = co_await api_->get(QStringLiteral("/api/v1/user"));
    co_return userOf(reply);
}

QCoro::Task<std::pair<QString, User>>
AuthRepository::signInWithGoogleDesktop(QString code, QString codeVerifier, QString redirectUri) {
    Json body = Json::object();
    body["code"] = toStd(code);
    body["code_verifier"] = toStd(codeVerifier);
    body["redirect_uri"] = toStd(redirectUri);
    const Json reply = co_await api_->post(QStringLiteral("/api/v1/auth/google-desktop"), body);
    const std::optional<QString> token = jsonString(reply, "token");
    // An empty token counts as a missing one, so a returned pair always carries a non-empty token.
    if (!token || token->isEmpty())
        throw FormatError("the service's sign-in reply has no \"token\"");
    co_return std::pair<QString, User>{*token, userOf(reply)};
}

QCoro::Task<> AuthRepository::logout() {
    try {
        co_await api_->post(QStringLiteral("/api/v1/auth/logout"));
    } catch (...) {
    }
}

} // namespace qv
