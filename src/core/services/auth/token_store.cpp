/*
 * Keeps one secret text in the system keychain under a service and key. read(), write() and
 * remove() each build a job, await it through finish(), copy its outcome and turn errors into
 * SecureStorageError. On a missing entry read() also asks lockedNow(), which queries the Secret
 * Service over D-Bus on Linux and answers nothing elsewhere.
 */
#include "core/services/auth/token_store.h"

#include "base/errors.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#ifdef Q_OS_LINUX
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMap>
#endif

namespace qv {

namespace {

// Runs a keychain job to its end; the job deletes itself afterwards.
template <typename JobT> QCoro::Task<> finish(JobT* job) {
    // The job must outlive its finished signal, because the callers read its error and text
    // afterwards and then call deleteLater() themselves.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

// A locked keyring that refused to open, or no keyring to use at all.
[[noreturn]] void throwKeychainFailure(const char* what, QKeychain::Error error,
                                       const QString& message) {
    // The message is inserted last, so a "%1" inside it is not taken for a placeholder.
    const QString text = QStringLiteral("keychain %1 (%2): %3")
                             .arg(QLatin1String(what))
                             .arg(int(error))
                             .arg(message);
    // Both kinds of denial count as locked; every other error passed here is reported as
    // unavailable storage.
    const bool locked = error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser;
    throw SecureStorageError(
        locked ? SecureStorageProblem::locked : SecureStorageProblem::unavailable, text);
}

#ifdef Q_OS_LINUX
using SecretAttributes = QMap<QString, QString>;
#endif

} // namespace

KeychainTokenStore::KeychainTokenStore(QString service, QString key)
    : service_(std::move(service)), key_(std::move(key)) {}

QCoro::Task<std::optional<QString>> KeychainTokenStore::read() {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key_);
    co_await finish(job);
    // Copied before deleteLater(), since the lockedNow() await below can return to the event loop,
    // which then deletes the job.
    const QKeychain::Error error = job->error();
    const QString message = job->errorString();
    const QString value = job->textData();
    job->deleteLater();
    if (error == QKeychain::EntryNotFound) {
        // A locked keyring whose unlock prompt was cancelled reads as no
        // entry: the session would be forgotten in silence.
        if (co_await lockedNow() == true)
            throw SecureStorageError(
                SecureStorageProblem::locked,
                QStringLiteral("keychain read: the keyring stayed locked (its unlock was "
                               "cancelled or refused)"));
        // Reached when lockedNow() says false and also when it cannot tell; only a definite true
        // raises.
        co_return std::nullopt;
    }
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
    // A missing entry is already the wanted result, so removing twice succeeds.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        throwKeychainFailure("delete", error, message);
}

QCoro::Task<std::optional<bool>> KeychainTokenStore::lockedNow() {
#ifdef Q_OS_LINUX
    // The Secret Service's search lists matching items as unlocked or locked
    // and never prompts. The attributes are those QtKeychain stores with.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Nothing means unknown, which read() treats differently from a definite yes.
    if (!bus.isConnected())
        co_return std::nullopt;
    // Qt D-Bus can marshal this map only once its type is registered; the static does that on the
    // first call alone.
    static const QMetaType registered = qDBusRegisterMetaType<SecretAttributes>();
    Q_UNUSED(registered);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    call << QVariant::fromValue(
        SecretAttributes{{QStringLiteral("user"), key_}, {QStringLiteral("server"), service_}});
    // Asynchronous, so the event loop keeps running while the service answers.
    QDBusPendingCall pending = bus.asyncCall(call);
    QDBusPendingCallWatcher watcher(pending);
    // A call that has already finished would not emit the signal again, and awaiting it would
    // never end.
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = pending;
    // Covers a missing service as well as a reply whose types do not match the two lists.
    if (reply.isError())
        co_return std::nullopt;
    const QList<QDBusObjectPath> unlocked = reply.argumentAt<0>();
    const QList<QDBusObjectPath> locked = reply.argumentAt<1>();
    // No matches give false, and so does one unlocked match beside a locked one; only locked
    // matches with none unlocked give true.
    co_return unlocked.isEmpty() && !locked.isEmpty();
#else
    // With no answer here, a missing entry in read() stays simply missing.
    co_return std::nullopt;
#endif
}

} // namespace qv
