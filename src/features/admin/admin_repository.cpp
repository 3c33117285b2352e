/*
 * Sends the staff requests through the shared ApiClient and turns the JSON replies into AdminUser
 * and SystemInfo values. Nothing is cached in the repository; adminSystemInfoProvider makes one
 * just for its single request.
 */
#include "features/admin/admin_repository.h"

#include "base/errors.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/api/uri_component.h"

namespace qv::admin {

QCoro::Task<QList<AdminUser>> AdminRepository::listUsers() {
    const Json reply = co_await api_->get(QStringLiteral("/api/v1/admin/users"));
    QList<AdminUser> users;
    const Json* list = jsonArray(reply, "users");
    if (!list)
        co_return users;
    for (const Json& element : *list) {
        if (element.is_object())
            users.append(AdminUser::fromJson(element));
    }
    co_return users;
}

// An absent flag leaves its key out, while false is sent as a value: no isAdmin and isBlocked =
// false give {"is_blocked":false}.
Json AdminRepository::updateBody(std::optional<bool> isAdmin, std::optional<bool> isBlocked) {
    Json body = Json::object();
    if (isBlocked)
        body["is_blocked"] = *isBlocked;
    if (isAdmin)
        body["is_admin"] = *isAdmin;
    return body;
}

// The id is taken by value, so the coroutine holds its own copy while it is suspended.
QCoro::Task<AdminUser> AdminRepository::updateUser(QString id, std::optional<bool> isAdmin,
                                                   std::optional<bool> isBlocked) {
    // The id comes from the service, yet it still travels as one path segment.
    const QString path = QStringLiteral("/api/v1/admin/users/") + encodeUriComponent(id);
    const Json body = updateBody(isAdmin, isBlocked);
    const Json reply = co_await api_->patch(path, body);
    const Json* user = jsonObject(reply, "user");
    // Unlike a missing list in listUsers(), this is an error, as there is no account to return.
    if (!user)
        throw FormatError("admin record: the update reply holds no \"user\" object");
    co_return AdminUser::fromJson(*user);
}

QCoro::Task<SystemInfo> AdminRepository::getSystem() {
    const Json reply = co_await api_->get(QStringLiteral("/api/v1/admin/system"));
    co_return SystemInfo::fromJson(reply);
}

const state::FutureProvider<SystemInfo>
    adminSystemInfoProvider("adminSystemInfoProvider",
                            [](state::Ref& ref) -> QCoro::Task<SystemInfo> {
                                AdminRepository repository(ref.read(apiClientProvider));
                                // Awaited here rather than handed on, so the local repository
                                // lives until the reply has been read.
                                co_return co_await repository.getSystem();
                            });

} // namespace qv::admin
