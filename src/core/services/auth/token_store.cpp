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
        throw Error(QStringLiteral("keychain read (%1): %2").arg(int(error)).arg(message));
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
        throw Error(QStringLiteral("keychain write (%1): %2").arg(int(error)).arg(message));
}

QCoro::Task<> KeychainTokenStore::remove() {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key_);
    co_await finish(job);
    const QKeychain::Error error = job->error();
    const QString message = job->errorString();
    job->deleteLater();
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        throw Error(QStringLiteral("keychain delete (%1): %2").arg(int(error)).arg(message));
}

} // namespace qv
