/*
 * Puts time limits on a token store that may stay silent while a keyring waits to be opened. Each
 * operation runs as a spawned coroutine that resolves a Deferred, while a timer resolves the
 * Deferred its caller waits on if the store is slower. Reads and writes use two Deferreds, so the
 * store's own answer survives the time-out and can still be awaited afterwards. The spawned
 * coroutines hold the store by shared pointer and do not touch the service, so they can outlast
 * it.
 */
#include "core/services/auth/auth_service.h"

#include "base/async/deferred.h"
#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"

namespace qv {

namespace {

// Rethrows the stored exception to sort it by type: a SecureStorageError names its own problem,
// and anything else counts as unavailable.
std::optional<SecureStorageProblem> problemOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SecureStorageError& e) {
        return e.problem();
    } catch (...) {
    }
    return SecureStorageProblem::unavailable;
}

// The store's own answer, whenever it comes; never fails.
QCoro::Task<> readFromStore(std::shared_ptr<TokenStore> store, Deferred<StoredTokenRead> outcome) {
    StoredTokenRead read;
    try {
        read.token = co_await store->read();
    } catch (...) {
        debugPrint(QStringLiteral("Secure storage read failed: ") +
                   describeException(std::current_exception()));
        read.problem = problemOf(std::current_exception());
    }
    // Reached after success and failure alike. A path that skipped it would leave awaitUnlock,
    // which has no timer, waiting forever.
    outcome.resolve(std::move(read));
}

// Links the store's answer to the Deferred that a timer may resolve first. The link runs one way,
// so a time-out on the second never marks the first as done.
template <typename T> QCoro::Task<> passOn(Deferred<T> from, Deferred<T> to) {
    to.resolve(co_await from);
}

QCoro::Task<> writeToStore(std::shared_ptr<TokenStore> store, QString token,
                           Deferred<std::optional<SecureStorageProblem>> outcome) {
    std::optional<SecureStorageProblem> problem;
    try {
        co_await store->write(std::move(token));
    } catch (...) {
        debugPrint(QStringLiteral("Secure storage write failed: ") +
                   describeException(std::current_exception()));
        problem = problemOf(std::current_exception());
    }
    // An empty problem means the token was stored; a failure arrives here as a value, not as an
    // exception.
    outcome.resolve(problem);
}

// Resolves the outcome with the given value after ms unless it is done by then.
template <typename T> Timer* giveUpAfter(int ms, Deferred<T> outcome, T value, QString log) {
    // Deleted later: the time-out resumes its waiter from inside its signal.
    auto* timer = new Timer();
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, timer,
                     [outcome, value = std::move(value), log]() mutable {
                         // The check only guards the log line. The resolve below runs regardless
                         // and relies on a Deferred keeping its first value.
                         if (!outcome.isDone())
                             debugPrint(log);
                         outcome.resolve(std::move(value));
                     });
    timer->start(ms);
    return timer;
}

} // namespace

struct AuthService::PendingRead {
    Deferred<StoredTokenRead> answer;
};

struct AuthService::PendingWrite {
    Deferred<std::optional<SecureStorageProblem>> answer;
};

AuthService::AuthService(std::shared_ptr<TokenStore> store) : store_(std::move(store)) {}

QCoro::Task<std::optional<QString>> AuthService::readToken() {
    const StoredTokenRead read = co_await readStoredToken();
    co_return read.token;
}

// Example: the keyring is opened 20 s after the read began. At 5 s the timer resolves bounded and
// the caller gets no token with the problem locked; at 20 s the store resolves answer, and
// awaitUnlock delivers the token from that same read.
QCoro::Task<StoredTokenRead> AuthService::readStoredToken() {
    Deferred<StoredTokenRead> answer;
    pendingRead_ = std::make_shared<PendingRead>(PendingRead{answer});
    spawn(readFromStore(store_, answer));
    Deferred<StoredTokenRead> bounded;
    spawn(passOn(answer, bounded));
    Timer* timer = giveUpAfter(
        kReadTimeoutMs, bounded, StoredTokenRead{std::nullopt, SecureStorageProblem::locked},
        QStringLiteral("Secure storage read failed: no answer within 5 s (a locked keyring)"));
    const StoredTokenRead read = co_await bounded;
    // Without the stop, a read answered early would leave the timer running for the rest of its 5
    // s.
    timer->stop();
    timer->deleteLater();
    co_return read;
}

QCoro::Task<StoredTokenRead> AuthService::awaitUnlock() {
    // Joins the read still in progress instead of starting a second one beside it. A finished
    // answer is of no use here, since it may be the very refusal the caller wants to get past.
    if (!pendingRead_ || pendingRead_->answer.isDone()) {
        Deferred<StoredTokenRead> answer;
        pendingRead_ = std::make_shared<PendingRead>(PendingRead{answer});
        spawn(readFromStore(store_, answer));
    }
    // The local copy keeps this wait tied to its own read even if another call replaces
    // pendingRead_ meanwhile.
    const Deferred<StoredTokenRead> pending = pendingRead_->answer;
    co_return co_await pending;
}

QCoro::Task<std::optional<SecureStorageProblem>> AuthService::writeToken(QString token) {
    Deferred<std::optional<SecureStorageProblem>> answer;
    // Replaces the record of an earlier write, so awaitLastWrite called from now on follows this
    // one. An earlier write still in progress is not cancelled.
    pendingWrite_ = std::make_shared<PendingWrite>(PendingWrite{answer});
    spawn(writeToStore(store_, std::move(token), answer));
    Deferred<std::optional<SecureStorageProblem>> outcome;
    spawn(passOn(answer, outcome));
    Timer* timer = giveUpAfter(
        kWriteTimeoutMs, outcome, std::optional<SecureStorageProblem>(SecureStorageProblem::locked),
        QStringLiteral("Secure storage write failed: no answer within 5 s (a locked keyring)"));
    const std::optional<SecureStorageProblem> problem = co_await outcome;
    timer->stop();
    timer->deleteLater();
    co_return problem;
}

QCoro::Task<std::optional<SecureStorageProblem>> AuthService::awaitLastWrite() {
    // Before the first write there is nothing to wait for, and the result looks the same as a
    // successful write.
    if (!pendingWrite_)
        co_return std::nullopt;
    const Deferred<std::optional<SecureStorageProblem>> answer = pendingWrite_->answer;
    co_return co_await answer;
}

// Returning does not prove that the token is gone: a failed removal is swallowed, and after a
// time-out the removal carries on in the background. The true or false in the Deferred only ends
// the wait and is not read.
QCoro::Task<> AuthService::clearToken() {
    // Bounded like the others: a locked keyring must not hold up a sign-out.
    Deferred<bool> outcome;
    spawn([](std::shared_ptr<TokenStore> store, Deferred<bool> done) -> QCoro::Task<> {
        try {
            co_await store->remove();
        } catch (...) {
        }
        done.resolve(true);
    }(store_, outcome));
    Timer* timer = giveUpAfter(kWriteTimeoutMs, outcome, false,
                               QStringLiteral("Secure storage delete: no answer within 5 s"));
    co_await outcome;
    timer->stop();
    timer->deleteLater();
}

QCoro::Task<std::optional<bool>> AuthService::lockedNow() {
    Deferred<std::optional<bool>> outcome;
    spawn([](std::shared_ptr<TokenStore> store,
             Deferred<std::optional<bool>> answer) -> QCoro::Task<> {
        // Stays empty when the store throws, which tells the caller "cannot tell", as opposed to
        // the true that a time-out gives.
        std::optional<bool> locked;
        try {
            locked = co_await store->lockedNow();
        } catch (...) {
        }
        answer.resolve(locked);
    }(store_, outcome));
    // No answer in time: still locked for now, asked again later (a read
    // instead would bring the keyring's prompt back).
    Timer* timer = giveUpAfter(kReadTimeoutMs, outcome, std::optional<bool>(true),
                               QStringLiteral("Secure storage lock state: no answer within 5 s"));
    const std::optional<bool> locked = co_await outcome;
    timer->stop();
    timer->deleteLater();
    co_return locked;
}

} // namespace qv
