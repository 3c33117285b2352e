#pragma once

#include "core/services/auth/auth_state.h"
#include "platform/state/providers.h"

#include <QMetaObject>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv {

class ApiClient;
class AuthRepository;
class Timer;
class AuthService;
class GoogleAuthService;
enum class GoogleAuthEventKind;

// Where the signed-in session is kept: in the keyring (from the next start
// on too), for this run only (no keyring could be used), or not yet known
// because the keyring is locked.
enum class SessionStorage { unknown, kept, thisRunOnly, locked };
extern const state::StateProvider<SessionStorage> sessionStorageProvider;

extern const state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;
extern const state::Provider<std::shared_ptr<AuthService>> authServiceProvider;
extern const state::Provider<std::shared_ptr<GoogleAuthService>> googleAuthServiceProvider;

// Owns who is signed in: restores the stored session at start-up, runs the
// desktop Google sign-in and exchanges its code for a session token, signs
// out. Whatever belongs to the user follows the signed-in session.
class AuthNotifier : public state::Notifier<AuthState> {
public:
    AuthNotifier();
    ~AuthNotifier() override;

    // The starting state; the restore starts right after.
    AuthState build(state::Ref& ref) override;

    // What the sign-in page says after the service refused the stored token.
    static inline const QString kSessionRefusedNotice =
        QStringLiteral("The service no longer accepts your session. Please sign in again.");
    // What it says while the stored session waits for the service to answer.
    static inline const QString kServiceUnreachableNotice =
        QStringLiteral("The service cannot be reached. You will be signed in as soon as it "
                       "answers.");
    static inline const QString kServiceFailingNotice =
        QStringLiteral("The service is not answering as it should. You will be signed in as soon "
                       "as it does.");
    // What the sign-in page says when the keyring cannot keep the session,
    // and when a locked keyring holds the stored one.
    static inline const QString kNoKeyringNotice =
        QStringLiteral("No keyring could be used on this computer: once you sign in, your "
                       "session lasts until QuorVantis closes.");
    static inline const QString kKeyringLockedNotice =
        QStringLiteral("Your keyring is locked, so your saved session cannot be read. Unlock it "
                       "and QuorVantis signs you in by itself.");
    // What it says once the keyring's own prompt was cancelled (or refused),
    // with what the operator can do.
    static inline const QString kKeyringStillLockedNotice =
        QStringLiteral("Your keyring is still locked, so your saved session cannot be read. "
                       "Unlock it with your desktop's password manager and QuorVantis signs you "
                       "in by itself, or sign in again.");
    // After a locked keyring refused to open: how often it is looked at
    // (without a prompt) where it can say whether it is locked, and else the
    // wait before asking it again.
    static constexpr int kUnlockCheckMs = 1'000;
    static constexpr int kUnlockRetryMs = 15'000;
    // The waits between tries of the stored session, the last one repeated.
    static constexpr int kRestoreRetryMs[] = {1'000, 2'000, 4'000, 8'000, 15'000};

    QCoro::Task<> signInWithGoogle();
    QCoro::Task<> signOut();
    QCoro::Task<> refreshUser();
    // A newer record of the signed-in account (after a preference save);
    // ignored for any other account.
    void replaceUser(User user);

    // Replaces the state; a change of user starts a new signed-in session
    // (signed_in_session.h) before anybody hears of the new state.
    void setState(AuthState next);

private:
    QCoro::Task<> _initialize();
    // A locked keyring holds the stored session: waits for it to open (asking
    // again now and then after a refusal) and then restores the session.
    QCoro::Task<> _waitForUnlock();
    // Returns once the keyring, looked at without a prompt, is no longer
    // locked; where it cannot tell, after kUnlockRetryMs.
    QCoro::Task<> _untilUnlocked();
    void _setStorage(SessionStorage storage);
    // What the sign-in page keeps saying of the keyring after a sign-in that
    // did not succeed or a sign-out.
    std::optional<QString> _storageNotice();
    // A stored session the service did not refuse: tried again by itself,
    // with growing waits, until the service answers either way.
    void _keepRestoring(const QString& token, std::exception_ptr failure);
    void _scheduleRestore();
    // One try of the stored token: on the client for the /user fetch, signed
    // in, tried again later or forgotten after a refusal. Only the first
    // try reports a failure that is no refusal.
    QCoro::Task<> _tryStoredToken(QString token, bool reportFailure);
    QCoro::Task<> _retryRestore();
    void _resumeRestore();
    void _onGoogleAuthEvent(GoogleAuthEventKind kind);
    void _onGoogleStreamError(const QString& error);
    void _onTokenRefused(const QString& token);
    QCoro::Task<> _signOutRefused();
    // Takes what the session shows off the room's screens (sign_out_screens.h).
    QCoro::Task<> _takeOffScreens();
    void _propagateToken(std::optional<QString> token);
    void _disconnectGoogleEvents();

    std::shared_ptr<AuthRepository> repository();
    std::shared_ptr<AuthService> authService();
    std::shared_ptr<GoogleAuthService> googleAuth();
    std::shared_ptr<ApiClient> apiClient();

    std::shared_ptr<AuthRepository> repository_;
    std::shared_ptr<AuthService> authService_;
    std::shared_ptr<GoogleAuthService> googleAuth_;
    std::shared_ptr<ApiClient> apiClient_;
    std::vector<QMetaObject::Connection> googleEvents_;
    bool started_ = false;
    // A sign-out (asked for, or of a refused token) is under way.
    bool signingOut_ = false;
    std::shared_ptr<bool> alive_;
    // The stored token still waiting for the service, and the tries so far.
    std::optional<QString> restoreToken_;
    int restoreTries_ = 0;
    // A try of the stored session is waiting for the service's answer.
    bool restoreInFlight_ = false;
    // Grows when the operator starts a sign-in: a try of the stored session
    // answering after it changes nothing.
    int restoreGeneration_ = 0;
    // A locked keyring holding the stored session is awaited, and what the
    // sign-in page says meanwhile.
    bool awaitingUnlock_ = false;
    QString lockedNotice_ = kKeyringLockedNotice;
    std::unique_ptr<Timer> restoreTimer_;
};

extern const state::NotifierProvider<AuthNotifier> authNotifierProvider;

} // namespace qv
