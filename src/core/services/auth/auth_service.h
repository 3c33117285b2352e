#pragma once

#include "core/services/auth/token_store.h"

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {

// What a read of the stored token found: the token (or none), and why the
// storage could not be used when it could not.
struct StoredTokenRead {
    std::optional<QString> token;
    std::optional<SecureStorageProblem> problem;
};

// Keeps the session token in secure storage. Storage failures never stop a
// sign-in: a failed read counts as no token, a failed write leaves the session
// working for this run only; both say why. The token itself is never printed.
class AuthService {
public:
    static constexpr const char* kTokenKey = "teauiplcsa_xask_yabfe";
    static constexpr const char* kStorageService = "QuorVantis";
    static constexpr int kReadTimeoutMs = 5'000;
    static constexpr int kWriteTimeoutMs = 5'000;

    explicit AuthService(std::shared_ptr<TokenStore> store);

    // The stored token or nothing; bounded by 5 s.
    QCoro::Task<std::optional<QString>> readToken();
    // The same with the storage's trouble. A read still unanswered after 5 s
    // is waiting for a locked keyring to be opened: it counts as locked and
    // goes on (awaitUnlock).
    QCoro::Task<StoredTokenRead> readStoredToken();
    // After a locked read: its own answer once the keyring opens or refuses;
    // when it has already answered, a new read, unbounded.
    QCoro::Task<StoredTokenRead> awaitUnlock();
    // Stores the token; bounded by 5 s (a locked keyring finishes the write
    // once it is opened). Nothing when stored, else why not.
    QCoro::Task<std::optional<SecureStorageProblem>> writeToken(QString token);
    // The last write's own answer, also when writeToken gave up waiting (a
    // keyring that asks to be unlocked or created first).
    QCoro::Task<std::optional<SecureStorageProblem>> awaitLastWrite();
    QCoro::Task<> clearToken();
    // Whether the stored token is locked away now, asked without a prompt;
    // nothing when the storage cannot tell; locked when it does not answer
    // within 5 s.
    QCoro::Task<std::optional<bool>> lockedNow();

private:
    std::shared_ptr<TokenStore> store_;
    // The read that a locked keyring holds (its answer, whenever it comes).
    struct PendingRead;
    std::shared_ptr<PendingRead> pendingRead_;
    struct PendingWrite;
    std::shared_ptr<PendingWrite> pendingWrite_;
};

} // namespace qv
