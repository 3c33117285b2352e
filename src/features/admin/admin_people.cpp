/*
 * Keeps the account list, with its search text, filter, loading flag and error, as one state that
 * is replaced by changed copies. Each build opens a new session and queues the first load. load
 * and updateUser wait for the service and check that session again before they write, since the
 * signed-in account may have changed meanwhile. Search and filter work on the list already loaded
 * and send no request.
 */
#include "features/admin/admin_people.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/signed_in_session.h"
#include "features/admin/admin_repository.h"
#include <QCoreApplication>

namespace qv::admin {

namespace {

// "Active" means not blocked, whatever the role: a blocked administrator shows under blocked and
// admins, but not under active.
bool passesFilter(const AdminUser& user, AdminFilter filter) {
    switch (filter) {
    case AdminFilter::all:
        return true;
    case AdminFilter::active:
        return !user.isBlocked;
    case AdminFilter::blocked:
        return user.isBlocked;
    case AdminFilter::admins:
        return user.isAdmin;
    }
    return true;
}

// The needle must already be in lower case, as filtered() prepares it; only the account's side is
// lowered here.
bool matchesSearch(const AdminUser& user, const QString& needle) {
    if (needle.isEmpty())
        return true;
    return user.fullName().toLower().contains(needle) || user.email.toLower().contains(needle);
}

// The signed-in account, as far as the admin state cares.
QString signedInId(const AuthState& auth) {
    return auth.isAuthenticated() && auth.user ? auth.user->id : QString();
}

} // namespace

// An absent argument keeps the old value. An empty search text is a value, and clears the search.
AdminPeopleQuery AdminPeopleQuery::copyWith(std::optional<QString> search,
                                            std::optional<AdminFilter> filter) const {
    AdminPeopleQuery next = *this;
    if (search)
        next.search = *search;
    if (filter)
        next.filter = *filter;
    return next;
}

AdminPeopleState AdminPeopleState::copyWith(Changes changes) const {
    AdminPeopleState next = *this;
    if (changes.query)
        next.query = *changes.query;
    if (changes.loading)
        next.loading = *changes.loading;
    if (changes.users)
        next.users = std::move(*changes.users);
    // An absent error means "keep the old one", so removing it needs a flag of its own. The flag
    // wins if both are given.
    if (changes.clearError)
        next.error.reset();
    else if (changes.error)
        next.error = changes.error;
    return next;
}

// Trims and lowers the search once, then keeps accounts that pass both tests in their loaded
// order: " Ann " becomes "ann" and finds "Joanna".
QList<AdminUser> AdminPeopleState::filtered() const {
    const QString needle = query.search.trimmed().toLower();
    QList<AdminUser> out;
    for (const AdminUser& user : users) {
        if (matchesSearch(user, needle) && passesFilter(user, query.filter))
            out.append(user);
    }
    return out;
}

AdminPeopleState AdminPeople::build(state::Ref& ref) {
    // A fresh list for every signed-in account; the watch also rebuilds it
    // once the sign-in state of the new session is known.
    const bool signedOut = bindToSignedInSession(ref).endedBySignOut();
    ref.watch(state::select(authNotifierProvider, signedInId));
    auto session = std::make_shared<Session>();
    session_ = session;
    // The notifier may be gone when an answer comes: the session says so.
    ref.onDispose([session] { session->live = false; });
    // Rebuilt at a sign-out while a page still shows the list: a signed-out
    // program asks for no accounts.
    if (signedOut)
        return AdminPeopleState{};
    // The first load needs no caller; it starts once the build has returned.
    QMetaObject::invokeMethod(
        qApp,
        [this, session] {
            // Checked before this is touched, because the notifier may have been disposed of
            // between queuing and running.
            if (session->live)
                spawn(load());
        },
        Qt::QueuedConnection);
    return AdminPeopleState{};
}

QCoro::Task<> AdminPeople::load() {
    std::shared_ptr<Session> session = session_;
    if (!session || !session->live)
        co_return;
    // Numbers the loads of a session so that the latest wins. If load 1 is still waiting when load
    // 2 starts, the counter stands at 2, and load 1 drops its answer or its failure, leaving the
    // loading flag to load 2.
    const quint64 ticket = ++session->loads;
    setState(state().copyWith({.loading = true, .clearError = true}));
    std::optional<QList<AdminUser>> users;
    QString failure;
    try {
        AdminRepository repository(ref().read(apiClientProvider));
        users = co_await repository.listUsers();
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // A newer load, or another account's build, owns the state now.
    if (!session->live || ticket != session->loads)
        co_return;
    if (users) {
        setState(state().copyWith({.loading = false, .users = std::move(*users)}));
        co_return;
    }
    debugPrint(QStringLiteral("AdminPeople.load failed: ") + failure);
    setState(state().copyWith({.loading = false, .error = QString::fromLatin1(kLoadError)}));
}

void AdminPeople::setSearch(const QString& search) {
    setState(state().copyWith({.query = state().query.copyWith(search)}));
}

void AdminPeople::setFilter(AdminFilter filter) {
    // The nullopt keeps the search text while the filter changes.
    setState(state().copyWith({.query = state().query.copyWith(std::nullopt, filter)}));
}

// Nothing is caught here, so a failed request reaches the caller and leaves the list as it was. On
// success the row takes the account the service returned, not the flags that were sent.
QCoro::Task<> AdminPeople::updateUser(QString id, std::optional<bool> isAdmin,
                                      std::optional<bool> isBlocked) {
    std::shared_ptr<Session> session = session_;
    AdminRepository repository(ref().read(apiClientProvider));
    const AdminUser updated = co_await repository.updateUser(id, isAdmin, isBlocked);
    if (!session || !session->live)
        co_return;
    // Read after the wait, so that a list loaded in the meantime is the one changed.
    QList<AdminUser> users = state().users;
    bool changed = false;
    for (AdminUser& user : users) {
        if (user.id == id) {
            user = updated;
            changed = true;
        }
    }
    // An account no longer in the list causes no state change.
    if (changed)
        setState(state().copyWith({.users = std::move(users)}));
}

const state::NotifierProvider<AdminPeople> adminPeopleProvider("adminPeopleProvider");

} // namespace qv::admin
