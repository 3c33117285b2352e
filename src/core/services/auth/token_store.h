#pragma once

#include "base/errors.h"

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {

// Why secure storage could not be used: there is none (or it fails), or it
// is locked and refused to open.
enum class SecureStorageProblem { unavailable, locked };

class SecureStorageError : public Error {
public:
    SecureStorageError(SecureStorageProblem problem, const QString& message)
        : Error(message), problem_(problem) {}
    SecureStorageProblem problem() const { return problem_; }

private:
    SecureStorageProblem problem_;
};

// One secret text in the operating system's secure storage. Failures raise
// (a SecureStorageError where the storage itself is the trouble).
class TokenStore {
public:
    virtual ~TokenStore() = default;
    // The stored text, or nothing when there is no entry.
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    virtual QCoro::Task<> write(QString value) = 0;
    // Removing an entry that does not exist succeeds.
    virtual QCoro::Task<> remove() = 0;
    // Whether the entry is locked away right now, asked without bringing up
    // a prompt; nothing when the storage cannot tell.
    virtual QCoro::Task<std::optional<bool>> lockedNow() { co_return std::nullopt; }
};

// The platform's secure storage through QtKeychain: the Windows credential
// store, the Secret Service on Linux. Never falls back to storing the secret
// in plain text: when secure storage fails, the failure is raised. On Linux a
// read whose unlock prompt was cancelled raises `locked`, not "no entry": the
// Secret Service is asked (without a prompt) whether the entry is locked.
class KeychainTokenStore final : public TokenStore {
public:
    KeychainTokenStore(QString service, QString key);

    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<> write(QString value) override;
    QCoro::Task<> remove() override;
    QCoro::Task<std::optional<bool>> lockedNow() override;

private:
    QString service_;
    QString key_;
};

} // namespace qv
