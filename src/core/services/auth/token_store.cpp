#include "core/services/auth/token_store.h"

#include "base/errors.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

namespace qv {

namespace {

// Runs a keychain job to its end; the job deletes itself afterwards.
template <typename JobT> QCoro::Task<> finish(JobT* job) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

// A locked keyring that refused to open, or no keyring to use at all.
[[noreturn]] void throwKeychainFailure(const char* what, QKeychain::Error error,
                                       const QString& message) {
    const QString text = QStringLiteral("keychain %1 (%2): %3")
                             .arg(QLatin1String(what))
                             .arg(int(error))
                             .arg(message);
    const bool locked = error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser;
    throw SecureStorageError(
        locked ? SecureStorageProblem::locked : SecureStorageProblem::unavailable, text);
}

} // namespace

KeychainTokenStore::KeychainTokenStore(QString service, QString key)
    : service_(std::move(service)), key_(std::move(key)) {}

QCoro::Task<std::optional<QString>> KeychainTokenStore::read() {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key_);
    co_await finish(job);
    const QKeychain::Error error = job->error();
    const QString message = job->errorString();
    const QString value = job->textData();
    job->deleteLater();
    if (error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (error != QKeychain::NoError)
        throwKeychainFailure("read", error, message);
    co_return value;
}

QCoro::Task<> KeychainTokenStore::write(QString value) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key_);
    job->setTextData(value);
    co_await finish(job);
    const QKeychain::Error error = job->error();
    const QString message = job->errorString();
    job->deleteLater();
    if (error != QKeychain::NoError)
        throwKeychainFailure("write", error, message);
}

QCoro::Task<> KeychainTokenStore::remove() {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key_);
    co_await finish(job);
    const QKeychain::Error error = job->error();
    const QString message = job->errorString();
    job->deleteLater();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        throwKeychainFailure("delete", error, message);
}

} // namespace qv
