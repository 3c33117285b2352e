#include "core/services/auth/auth_notifier.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/time/time_source.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/api/api_exception.h"
#include "core/services/auth/auth_repository.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/browser_launcher.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/auth/google_sign_in_facility.h"
#include "core/services/auth/sign_out_flushes.h"
#include "core/services/auth/sign_out_screens.h"
#include "core/services/auth/signed_in_session.h"
#include "core/services/auth/token_store.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "core/settings/app_settings.h"

#include <QCoreApplication>
#include <algorithm>
#include <iterator>

namespace qv {

namespace {

void report(const char* code, const QString& text, const QString& context) {
    spawn(AppErrorHandler::report(QString::fromLatin1(code), text, context));
}

void report(const char* code, std::exception_ptr error, const QString& context) {
    spawn(AppErrorHandler::report(QString::fromLatin1(code), error, context));
}

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.contains(QLatin1String(w)))
            return true;
    return false;
}

// Only the service's refusal of the token makes it worthless; an unreachable
// or failing service says nothing about it.
bool tokenRefused(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.statusCode() == 401 || e.statusCode() == 403;
    } catch (...) {
        return false;
    }
}

// Why the stored session could not be restored, when the service did not
// refuse it: out of reach (no answer, no connection) or answering wrongly.
QString restoreNotice(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException&) {
        return AuthNotifier::kServiceFailingNotice;
    } catch (const NetworkError&) {
        return AuthNotifier::kServiceUnreachableNotice;
    } catch (const TimeoutError&) {
        return AuthNotifier::kServiceUnreachableNotice;
    } catch (...) {
        return AuthNotifier::kServiceFailingNotice;
    }
}

} // namespace

const state::StateProvider<SessionStorage> sessionStorageProvider("sessionStorageProvider",
                                                                  SessionStorage::unknown);

const state::Provider<std::shared_ptr<AuthRepository>>
    authRepositoryProvider("authRepositoryProvider", [](state::Ref& ref) {
        return std::make_shared<AuthRepository>(ref.watch(apiClientProvider));
    });

const state::Provider<std::shared_ptr<AuthService>>
    authServiceProvider("authServiceProvider", [](state::Ref&) {
        return std::make_shared<AuthService>(
            std::make_shared<KeychainTokenStore>(QString::fromLatin1(AuthService::kStorageService),
                                                 QString::fromLatin1(AuthService::kTokenKey)));
    });

const state::Provider<std::shared_ptr<GoogleAuthService>>
    googleAuthServiceProvider("googleAuthServiceProvider", [](state::Ref&) {
        return std::make_shared<GoogleAuthService>(
            std::make_shared<DesktopGoogleSignInFacility>(),
            std::make_shared<DesktopBrowserLauncher>(), appSettings().googleClientId,
            appSettings().productWebsite, appSettings().googleAuthorizationEndpoint);
    });

const state::NotifierProvider<AuthNotifier> authNotifierProvider("authNotifierProvider");

AuthNotifier::AuthNotifier() : alive_(std::make_shared<bool>(true)) {}

AuthNotifier::~AuthNotifier() {
    *alive_ = false;
    _disconnectGoogleEvents();
}

AuthState AuthNotifier::build(state::Ref& ref) {
    ref.onDispose([this, alive = alive_] {
        if (*alive)
            _disconnectGoogleEvents();
    });
    if (!started_) {
        started_ = true;
        // Started after the build has returned its state, so that the restore
        // may replace it even when storage answers at once.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive = alive_] {
                if (*alive)
                    spawn(_initialize());
            },
            Qt::QueuedConnection);
    }
    return AuthState::starting();
}

std::shared_ptr<AuthRepository> AuthNotifier::repository() {
    if (!repository_)
        repository_ = ref().read(authRepositoryProvider);
    return repository_;
}

std::shared_ptr<AuthService> AuthNotifier::authService() {
    if (!authService_)
        authService_ = ref().read(authServiceProvider);
    return authService_;
}

std::shared_ptr<GoogleAuthService> AuthNotifier::googleAuth() {
    if (!googleAuth_)
        googleAuth_ = ref().read(googleAuthServiceProvider);
    return googleAuth_;
}

std::shared_ptr<ApiClient> AuthNotifier::apiClient() {
    if (!apiClient_) {
        apiClient_ = ref().read(apiClientProvider);
        apiClient_->setOnTokenRefused([this, alive = alive_](const QString& token) {
            if (*alive)
                _onTokenRefused(token);
        });
    }
    return apiClient_;
}

QCoro::Task<> AuthNotifier::_initialize() {
    auto alive = alive_;
    auto google = googleAuth();
    co_await google->initialize();
    if (!*alive)
        co_return;

    GoogleSignInFacility& events = google->events();
    googleEvents_.push_back(QObject::connect(&events, &GoogleSignInFacility::authEvent, &events,
                                             [this, alive](GoogleAuthEventKind kind) {
                                                 if (*alive)
                                                     _onGoogleAuthEvent(kind);
                                             }));
    googleEvents_.push_back(QObject::connect(&events, &GoogleSignInFacility::streamError, &events,
                                             [this, alive](const QString& error) {
                                                 if (*alive)
                                                     _onGoogleStreamError(error);
                                             }));

    auto service = authService();
    const StoredTokenRead read = co_await service->readStoredToken();
    if (!*alive)
        co_return;
    if (read.problem == SecureStorageProblem::locked) {
        _setStorage(SessionStorage::locked);
        setState(AuthState::signedOut(kKeyringLockedNotice));
        co_await _waitForUnlock();
        co_return;
    }
    if (read.problem) {
        _setStorage(SessionStorage::thisRunOnly);
        setState(AuthState::signedOut(kNoKeyringNotice));
        co_return;
    }
    _setStorage(SessionStorage::kept);
    if (!read.token) {
        setState(AuthState::signedOut());
        co_return;
    }

    co_await _tryStoredToken(*read.token, true);
}

QCoro::Task<> AuthNotifier::_waitForUnlock() {
    auto alive = alive_;
    awaitingUnlock_ = true;
    // A sign-in by hand meanwhile ends the wait; one still running lets
    // the stored session wait for it (_tryStoredToken).
    const auto wanted = [&] { return *alive && !state().isAuthenticated(); };
    for (;;) {
        const StoredTokenRead read = co_await authService()->awaitUnlock();
        if (!*alive)
            co_return;
        if (!wanted() || read.problem != SecureStorageProblem::locked)
            awaitingUnlock_ = false;
        if (!wanted())
            co_return;
        if (read.problem == SecureStorageProblem::unavailable) {
            _setStorage(SessionStorage::thisRunOnly);
            if (state().status != AuthStatus::loading)
                setState(AuthState::signedOut(kNoKeyringNotice));
            co_return;
        }
        if (!read.problem) {
            _setStorage(SessionStorage::kept);
            if (read.token)
                co_await _tryStoredToken(*read.token, true);
            else if (state().status != AuthStatus::loading)
                setState(AuthState::signedOut());
            co_return;
        }
        // Refused to open (its prompt cancelled): the sign-in page keeps
        // saying so, with what to do, and the keyring is read again once it
        // is unlocked, never by bringing its prompt back at once.
        lockedNotice_ = kKeyringStillLockedNotice;
        if (state().status == AuthStatus::unauthenticated &&
            state().errorMessage != kKeyringStillLockedNotice)
            setState(AuthState::signedOut(kKeyringStillLockedNotice));
        co_await _untilUnlocked();
        if (!*alive)
            co_return;
        if (!wanted()) {
            awaitingUnlock_ = false;
            co_return;
        }
    }
}

QCoro::Task<> AuthNotifier::_untilUnlocked() {
    auto alive = alive_;
    for (;;) {
        const std::optional<bool> locked = co_await authService()->lockedNow();
        if (!*alive || state().isAuthenticated())
            co_return;
        // It cannot tell: asked again after a while, not at once, since every
        // ask may put the keyring's prompt on the screen again.
        if (!locked) {
            co_await delay(kUnlockRetryMs);
            co_return;
        }
        if (!*locked)
            co_return;
        co_await delay(kUnlockCheckMs);
        if (!*alive || state().isAuthenticated())
            co_return;
    }
}

std::optional<QString> AuthNotifier::_storageNotice() {
    switch (ref().read(sessionStorageProvider)) {
    case SessionStorage::thisRunOnly:
        return kNoKeyringNotice;
    case SessionStorage::locked:
        return awaitingUnlock_ ? std::optional(lockedNotice_) : std::nullopt;
    default:
        return std::nullopt;
    }
}

void AuthNotifier::_setStorage(SessionStorage storage) {
    ref().notifier(sessionStorageProvider).set(storage);
}

QCoro::Task<> AuthNotifier::_tryStoredToken(QString token, bool reportFailure) {
    auto alive = alive_;
    const int generation = restoreGeneration_;
    restoreInFlight_ = true;
    _propagateToken(token);
    std::optional<User> user;
    std::exception_ptr failure;
    try {
        user = co_await repository()->getCurrentUser();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    restoreInFlight_ = false;
    if (state().isAuthenticated())
        co_return;
    // The operator's sign-in started meanwhile: this answer is not wanted.
    // The stored session waits for that sign-in, and its next try follows
    // here when the sign-in already ended without success.
    if (generation != restoreGeneration_) {
        _propagateToken(std::nullopt);
        restoreToken_ = token;
        if (state().status != AuthStatus::loading)
            _resumeRestore();
        co_return;
    }
    if (user) {
        restoreToken_.reset();
        // Whatever ran meanwhile, the session signs in with its own token.
        _propagateToken(token);
        setState(AuthState::signedIn(*user));
        co_return;
    }
    _propagateToken(std::nullopt);
    const bool refused = tokenRefused(failure);
    // Once per outage: the tries after the first report only a refusal.
    if (reportFailure || refused)
        report(report_codes::kAuthRestoreSessionFetchUser, failure,
               QStringLiteral("session restore /user fetch"));
    if (!refused) {
        _keepRestoring(token, failure);
        co_return;
    }
    restoreToken_.reset();
    co_await authService()->clearToken();
    if (!*alive || state().isAuthenticated())
        co_return;
    setState(AuthState::signedOut(kSessionRefusedNotice));
}

void AuthNotifier::_keepRestoring(const QString& token, std::exception_ptr failure) {
    restoreToken_ = token;
    // Told after every try, also when it says the same again.
    setState(AuthState::signedOut(restoreNotice(failure)));
    _scheduleRestore();
}

void AuthNotifier::_scheduleRestore() {
    if (!restoreTimer_) {
        restoreTimer_ = std::make_unique<Timer>();
        restoreTimer_->setSingleShot(true);
        QObject::connect(restoreTimer_.get(), &Timer::timeout, [this, alive = alive_] {
            if (*alive)
                spawn(_retryRestore());
        });
    }
    constexpr int kSteps = int(std::size(kRestoreRetryMs));
    restoreTimer_->start(kRestoreRetryMs[std::min(restoreTries_, kSteps - 1)]);
    ++restoreTries_;
}

QCoro::Task<> AuthNotifier::_retryRestore() {
    if (!restoreToken_ || state().isAuthenticated() || restoreInFlight_)
        co_return;
    co_await _tryStoredToken(*restoreToken_, false);
}

void AuthNotifier::_onTokenRefused(const QString& token) {
    // Only the session in force: a late answer to an earlier one, or one that
    // comes while a sign-out runs, changes nothing.
    if (!state().isAuthenticated() || signingOut_ || apiClient()->token() != token)
        return;
    signingOut_ = true;
    // Not inside the call that was refused: whatever made it is reset by the
    // sign-out, so it goes on after that call has had its answer.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive = alive_] {
            if (*alive)
                spawn(_signOutRefused());
        },
        Qt::QueuedConnection);
}

QCoro::Task<> AuthNotifier::_signOutRefused() {
    auto alive = alive_;
    co_await _takeOffScreens();
    if (!*alive)
        co_return;
    // The service has ended the session: nothing of it is told or flushed.
    co_await authService()->clearToken();
    if (!*alive)
        co_return;
    signingOut_ = false;
    if (!state().isAuthenticated())
        co_return;
    _propagateToken(std::nullopt);
    setState(AuthState::signedOut(kSessionRefusedNotice));
}

void AuthNotifier::_onGoogleAuthEvent(GoogleAuthEventKind kind) {
    if (kind != GoogleAuthEventKind::signOut || !state().isAuthenticated())
        return;
    auto alive = alive_;
    // The service still takes the token: what needs it (a running session's
    // end, unsaved notes) goes out before it is forgotten.
    auto flushes = ref().read(signOutFlushesProvider);
    ref().notifier(signOutProgressProvider).set(true);
    spawn([](AuthNotifier* self, std::shared_ptr<bool> alive,
             std::shared_ptr<SignOutFlushes> flushes) -> QCoro::Task<> {
        co_await self->_takeOffScreens();
        if (!*alive)
            co_return;
        co_await flushes->runAll();
        if (!*alive)
            co_return;
        if (!self->state().isAuthenticated()) {
            self->ref().notifier(signOutProgressProvider).set(false);
            co_return;
        }
        co_await self->authService()->clearToken();
        if (!*alive)
            co_return;
        self->_propagateToken(std::nullopt);
        self->setState(AuthState::signedOut());
        self->ref().notifier(signOutProgressProvider).set(false);
    }(this, alive, flushes));
}

void AuthNotifier::_onGoogleStreamError(const QString& error) {
    const bool cancelled = containsAny(error, {"canceled", "cancelled"});
    if (!cancelled)
        report(report_codes::kAuthGoogleEventStream, error,
               QStringLiteral("Google sign-in event stream"));
    if (state().isAuthenticated())
        return;
    setState(cancelled ? AuthState::signedOut() : AuthState::failed(error));
}

QCoro::Task<> AuthNotifier::signInWithGoogle() {
    auto alive = alive_;
    ++restoreGeneration_;
    if (restoreTimer_)
        restoreTimer_->stop();
    setState(AuthState::signingIn());
    std::exception_ptr failure;
    try {
        const std::optional<GoogleDesktopAuthResult> result =
            co_await googleAuth()->triggerSignInDesktop();
        if (!*alive)
            co_return;
        report(report_codes::kAuthLoopbackEnded,
               QStringLiteral("desktop OAuth loopback ") +
                   (result ? QStringLiteral("got code") : QStringLiteral("cancelled/failed")),
               QStringLiteral("loopback callback completed"));
        if (!result) {
            setState(AuthState::signedOut(_storageNotice()));
            _resumeRestore();
            co_return;
        }
        auto [token, user] = co_await repository()->signInWithGoogleDesktop(
            result->code, result->codeVerifier, result->redirectUri);
        if (!*alive)
            co_return;
        report(report_codes::kAuthCodeExchanged, QStringLiteral("/auth/google-desktop success"),
               QStringLiteral("user=") + user.email);
        const std::optional<SecureStorageProblem> unstored =
            co_await authService()->writeToken(token);
        if (!*alive)
            co_return;
        _setStorage(!unstored                                  ? SessionStorage::kept
                    : unstored == SecureStorageProblem::locked ? SessionStorage::locked
                                                               : SessionStorage::thisRunOnly);
        // A keyring still asking to be unlocked or created finishes the write
        // once it is; refused, the session lasts for this run only.
        if (unstored == SecureStorageProblem::locked)
            spawn([](AuthNotifier* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
                const std::optional<SecureStorageProblem> late =
                    co_await self->authService()->awaitLastWrite();
                if (*alive && self->ref().read(sessionStorageProvider) == SessionStorage::locked)
                    self->_setStorage(late ? SessionStorage::thisRunOnly : SessionStorage::kept);
            }(this, alive));
        _propagateToken(token);
        restoreToken_.reset();
        setState(AuthState::signedIn(user));
        report(report_codes::kAuthAuthenticated, QStringLiteral("state → authenticated"),
               QStringLiteral("router expected to move from /login to /presenter"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !*alive)
        co_return;
    const QString text = describeException(failure);
    const bool cancelled = containsAny(text, {"canceled", "cancelled", "USER_CANCELED"});
    if (!cancelled)
        report(report_codes::kAuthDesktopSignIn, failure,
               QStringLiteral("desktop OAuth loopback flow"));
    setState(cancelled ? AuthState::signedOut(_storageNotice()) : AuthState::failed(text));
    _resumeRestore();
}

void AuthNotifier::_resumeRestore() {
    // A sign-in that did not succeed leaves the stored session to its tries.
    if (!restoreToken_ || state().isAuthenticated())
        return;
    restoreTries_ = 0;
    // A try still waiting for the service schedules the next itself: two at
    // once would take the token off each other's requests.
    if (restoreInFlight_)
        return;
    _scheduleRestore();
}

QCoro::Task<> AuthNotifier::signOut() {
    auto alive = alive_;
    signingOut_ = true;
    // What still needs the user's token goes out before the logout revokes it
    // (a running session's end may take a while): the shell says meanwhile
    // that it is signing out. What the session shows on the room's screens
    // is taken off first.
    ref().notifier(signOutProgressProvider).set(true);
    co_await _takeOffScreens();
    if (!*alive)
        co_return;
    auto flushes = ref().read(signOutFlushesProvider);
    co_await flushes->runAll();
    if (!*alive)
        co_return;
    co_await repository()->logout();
    if (!*alive)
        co_return;
    co_await googleAuth()->signOut();
    if (!*alive)
        co_return;
    co_await authService()->clearToken();
    if (!*alive)
        co_return;
    signingOut_ = false;
    _propagateToken(std::nullopt);
    setState(AuthState::signedOut(_storageNotice()));
    ref().notifier(signOutProgressProvider).set(false);
}

QCoro::Task<> AuthNotifier::_takeOffScreens() {
    // Only a session that is signed in has anything on the screens; once it
    // has ended, the console that would clear them is gone.
    if (!state().isAuthenticated())
        co_return;
    auto screens = ref().read(signOutScreensProvider);
    co_await screens->run();
}

QCoro::Task<> AuthNotifier::refreshUser() {
    if (!state().isAuthenticated())
        co_return;
    auto alive = alive_;
    std::optional<User> user;
    std::exception_ptr failure;
    try {
        user = co_await repository()->getCurrentUser();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        report(report_codes::kAuthUserRefresh, failure, QStringLiteral("manual user refresh"));
        co_return;
    }
    // A sign-out meanwhile wins over the late record.
    if (state().isAuthenticated())
        setState(AuthState::signedIn(*user));
}

void AuthNotifier::replaceUser(User user) {
    const AuthState& current = state();
    if (!current.isAuthenticated() || !current.user || current.user->id != user.id)
        return;
    setState(AuthState::signedIn(std::move(user)));
}

void AuthNotifier::_propagateToken(std::optional<QString> token) {
    apiClient()->setToken(token);
    AppErrorHandler::setSessionToken(token);
}

void AuthNotifier::setState(AuthState next) {
    // The user-bound providers are reset before anybody hears of the new state.
    std::optional<QString> userId;
    if (next.isAuthenticated() && next.user)
        userId = next.user->id;
    ref().notifier(signedInSessionProvider).update(std::move(userId));
    state::Notifier<AuthState>::setState(std::move(next));
}

void AuthNotifier::_disconnectGoogleEvents() {
    for (auto& connection : googleEvents_)
        QObject::disconnect(connection);
    googleEvents_.clear();
}

} // namespace qv
