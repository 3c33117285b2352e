#pragma once

// The service's account endpoints for staff, and the service's own set-up.

#include "features/admin/admin_user.h"
#include "platform/state/providers.h"

#include <QList>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {
class ApiClient;
}

namespace qv::admin {

// Holds only the shared ApiClient: callers make one per use. Errors of the
// client pass through unchanged.
class AdminRepository {
public:
    explicit AdminRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

    // GET "/api/v1/admin/users"; a reply without a "users" list is an empty
    // list, elements that are no objects are skipped.
    QCoro::Task<QList<AdminUser>> listUsers();
    // PATCH "/api/v1/admin/users/<id>" with only the given flags, "is_blocked"
    // first; "{}" when neither is given.
    QCoro::Task<AdminUser> updateUser(QString id, std::optional<bool> isAdmin,
                                      std::optional<bool> isBlocked);
    // GET "/api/v1/admin/system".
    QCoro::Task<SystemInfo> getSystem();

    // The PATCH body, key order included.
    static Json updateBody(std::optional<bool> isAdmin, std::optional<bool> isBlocked);

private:
    std::shared_ptr<ApiClient> api_;
};

// Fetched once by its first watcher; the answer (or failure) stays for the run.
extern const state::FutureProvider<SystemInfo> adminSystemInfoProvider;

} // namespace qv::admin
