#pragma once

// The console's one list of accounts, with the search and status filter the
// people page applies to it.

#include "features/admin/admin_user.h"
#include "platform/state/providers.h"

#include <QList>
#include <memory>
#include <optional>

namespace qv::admin {

// In the order of the filter chips.
enum class AdminFilter { all, active, blocked, admins };

struct AdminPeopleQuery {
    QString search;
    AdminFilter filter = AdminFilter::all;

    AdminPeopleQuery copyWith(std::optional<QString> search,
                              std::optional<AdminFilter> filter = std::nullopt) const;
    bool operator==(const AdminPeopleQuery&) const = default;
};

struct AdminPeopleState {
    AdminPeopleQuery query;
    bool loading = true;
    QList<AdminUser> users;
    std::optional<QString> error;

    struct Changes {
        std::optional<AdminPeopleQuery> query{};
        std::optional<bool> loading{};
        std::optional<QList<AdminUser>> users{};
        std::optional<QString> error{};
        bool clearError = false;
    };
    AdminPeopleState copyWith(Changes changes) const;

    // The accounts passing the search (name, then e-mail, case-insensitive)
    // and the filter, in the order of users.
    QList<AdminUser> filtered() const;

    bool operator==(const AdminPeopleState&) const = default;
};

// Loads at creation and on Retry; the list belongs to the signed-in staff
// member, so a change of account starts it afresh.
class AdminPeople : public state::Notifier<AdminPeopleState> {
public:
    static constexpr const char* kLoadError = "Could not load users. Try again.";

    AdminPeopleState build(state::Ref& ref) override;

    // Never fails; only the newest load started writes its outcome.
    QCoro::Task<> load();
    void setSearch(const QString& search);
    void setFilter(AdminFilter filter);
    // Stores the change on the service, then in the list as it is then;
    // fails with the service's error and leaves the state alone.
    QCoro::Task<> updateUser(QString id, std::optional<bool> isAdmin,
                             std::optional<bool> isBlocked);

private:
    // Dropped with the build, so late answers of an earlier one are ignored.
    struct Session {
        quint64 loads = 0;
        bool live = true;
    };
    std::shared_ptr<Session> session_;
};

extern const state::NotifierProvider<AdminPeople> adminPeopleProvider;

} // namespace qv::admin
