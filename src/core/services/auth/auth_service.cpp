#include "core/services/auth/auth_service.h"

#include "base/async/deferred.h"
#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/time/time_source.h"
#include "core/services/auth/token_store.h"

namespace qv {

namespace {

QCoro::Task<> forward(std::shared_ptr<TokenStore> store, Deferred<std::optional<QString>> outcome) {
    try {
        outcome.resolve(co_await store->read());
    } catch (...) {
        outcome.reject(std::current_exception());
    }
}

} // namespace

AuthService::AuthService(std::shared_ptr<TokenStore> store) : store_(std::move(store)) {}

QCoro::Task<std::optional<QString>> AuthService::readToken() {
    Deferred<std::optional<QString>> outcome;
    // Deleted later: the time-out resumes this coroutine from inside its signal.
    auto* timer = new Timer();
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, timer, [outcome]() mutable {
        outcome.reject(std::make_exception_ptr(
            TimeoutError(QStringLiteral("secure storage did not answer within 5 s"))));
    });
    timer->start(kReadTimeoutMs);
    spawn(forward(store_, outcome));
    std::optional<QString> token;
    try {
        token = co_await outcome;
    } catch (...) {
        debugPrint(QStringLiteral("Secure storage read failed: ") +
                   describeException(std::current_exception()));
    }
    timer->stop();
    timer->deleteLater();
    co_return token;
}

QCoro::Task<> AuthService::writeToken(QString token) {
    try {
        co_await store_->write(std::move(token));
    } catch (...) {
        debugPrint(QStringLiteral("Secure storage write failed: ") +
                   describeException(std::current_exception()));
    }
}

QCoro::Task<> AuthService::clearToken() {
    try {
        co_await store_->remove();
    } catch (...) {
    }
}

} // namespace qv
