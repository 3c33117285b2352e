/*
 * Runs the desktop Google sign-in: it sends the user's browser to the authorization page, waits on
 * a local port for the redirect and returns the code with what is needed to exchange it. The
 * verifier and the state are made anew for an attempt and live only in that call; the browser is
 * given the state and a hash of the verifier, never the verifier itself. A refused launch, a
 * time-out or an unusable callback is reported in the background and yields no result.
 * Initialising the facility is a separate step that triggerSignInDesktop neither performs nor
 * checks.
 */
#include "core/services/auth/google_auth_service.h"

#include "base/async/deferred.h"
#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/time/time_source.h"
#include "core/services/auth/browser_launcher.h"
#include "core/services/auth/google_sign_in_facility.h"
#include "core/services/auth/loopback_redirect_server.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace qv {

namespace {

// Exactly 64 characters (26 + 26 + 10 + 2), matching the bound in randomUrlSafe. None of them
// needs percent-encoding in a URL.
constexpr char kUrlSafeAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Spawned, not awaited, so a slow report does not hold up the sign-in's own outcome.
void reportText(const char* code, const QString& text, const QString& context) {
    spawn(AppErrorHandler::report(QString::fromLatin1(code), text, context));
}

void reportError(const char* code, std::exception_ptr error, const QString& context) {
    spawn(AppErrorHandler::report(QString::fromLatin1(code), error, context));
}

// Bounds the facility's initialisation on the application clock.
QCoro::Task<> initializeWithin(std::shared_ptr<GoogleSignInFacility> facility, QString clientId,
                               int timeoutMs) {
    Deferred<void> outcome;
    auto* timer = new Timer();
    timer->setSingleShot(true);
    QObject::connect(timer, &Timer::timeout, timer, [outcome]() mutable {
        outcome.reject(std::make_exception_ptr(
            TimeoutError(QStringLiteral("Google sign-in did not initialise within 5 s"))));
    });
    timer->start(timeoutMs);
    // The facility and the id are parameters, not captures: they are copied into the coroutine's
    // frame, while the lambda object itself is gone once this statement ends. The second function
    // passes a failure on at once, so the waiter does not sit out the whole time-out.
    spawn(
        [](std::shared_ptr<GoogleSignInFacility> f, QString id,
           Deferred<void> done) -> QCoro::Task<> {
            co_await f->initialize(id);
            done.resolve();
        }(facility, clientId, outcome),
        [outcome](std::exception_ptr error) mutable { outcome.reject(error); });
    // A destructor does the cleanup because the await below throws on a time-out or a failed
    // initialisation. deleteLater is needed since the timer's own signal may be what resumed this
    // coroutine.
    struct Cleanup {
        Timer* timer;
        ~Cleanup() {
            timer->stop();
            timer->deleteLater();
        }
    } cleanup{timer};
    co_await outcome;
}

QString htmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

// A JavaScript string literal that cannot end its script element.
QString jsString(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c.isLetterOrNumber() || QStringLiteral(":/.-_").contains(c))
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out + QLatin1Char('"');
}

} // namespace

GoogleAuthService::GoogleAuthService(std::shared_ptr<GoogleSignInFacility> facility,
                                     std::shared_ptr<BrowserLauncher> launcher, QString clientId,
                                     QString productWebsite, QString authorizationEndpoint)
    : facility_(std::move(facility)), launcher_(std::move(launcher)),
      clientId_(std::move(clientId)), productWebsite_(std::move(productWebsite)),
      authorizationEndpoint_(std::move(authorizationEndpoint)) {}

GoogleAuthService::~GoogleAuthService() = default;

// Does nothing after a success. A failure is reported and not thrown, and initialized_ stays
// false, so the next call tries again.
QCoro::Task<> GoogleAuthService::initialize() {
    if (initialized_)
        co_return;
    std::exception_ptr failure;
    try {
        co_await initializeWithin(facility_, clientId_, kInitTimeoutMs);
        initialized_ = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportError(report_codes::kAuthGoogleInit, failure,
                    QStringLiteral("Google sign-in facility initialisation"));
}

// Draws from the system's random source, as both the verifier and the state must be unpredictable.
// bounded(64) gives 0 to 63, so the index never reaches the array's closing null. Each character
// carries 6 random bits: 384 for the 64-character verifier, 192 for the 32-character state.
QString GoogleAuthService::randomUrlSafe(int length) {
    QRandomGenerator* source = QRandomGenerator::system();
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(kUrlSafeAlphabet[source->bounded(64)]);
    return out;
}

// The 32-byte digest gives 44 Base64 characters including one "=", so 43 remain without the
// padding. The URL-safe alphabet and the missing padding are what the S256 method requires; the
// service's check would fail with plain Base64.
QString GoogleAuthService::codeChallengeS256(const QString& verifier) {
    const QByteArray digest =
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl GoogleAuthService::authorizationUrl(const QString& redirectUri, const QString& challenge,
                                         const QString& state) const {
    QUrl url(authorizationEndpoint_);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), clientId_);
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    query.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid email profile"));
    query.addQueryItem(QStringLiteral("code_challenge"), challenge);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("select_account"));
    // Encoded by hand so that ":" and "/" of the redirect URI and the blanks of
    // the scope arrive percent-encoded whatever QUrlQuery leaves alone.
    QStringList pairs;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        pairs << key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    // StrictMode takes the escapes as already correct. setQuery also replaces a query that the
    // configured endpoint may carry.
    url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QByteArray GoogleAuthService::callbackHtml(bool success) const {
    const QString heading =
        success ? QStringLiteral("Sign-in complete") : QStringLiteral("Sign-in failed");
    const QString text =
        success ? QStringLiteral("You can close this tab and return to QuorVantis.")
                : QStringLiteral("Something went wrong. Return to QuorVantis and try again.");
    QString head = QStringLiteral("<meta charset=\"utf-8\">\n<title>QuorVantis</title>\n");
    QString script;
    // Only the success page moves on to the website, after one second; the failure page stays so
    // that its text can be read. Browsers may refuse window.close for a tab the script did not
    // open, hence the redirect after it, and the meta refresh works without scripts.
    if (success) {
        head += QStringLiteral("<meta http-equiv=\"refresh\" content=\"1;url=%1\">\n")
                    .arg(htmlEscaped(productWebsite_));
        script = QStringLiteral("<script>\nsetTimeout(function () {\n  window.close();\n"
                                "  window.location.href = %1;\n}, 1000);\n</script>\n")
                     .arg(jsString(productWebsite_));
    }
    // The four texts go into a single arg call, which fills the places in one pass. With chained
    // calls, a "%2" inside the website's address would be taken for a placeholder.
    const QString page =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n%1<style>\n"
                       "body { margin: 0; min-height: 100vh; display: flex; align-items: center;"
                       " justify-content: center; text-align: center; font-family: system-ui,"
                       " -apple-system, \"Segoe UI\", Roboto, sans-serif; }\n"
                       "</style>\n</head>\n<body>\n<main>\n<h1>%2</h1>\n<p>%3</p>\n</main>\n"
                       "%4</body>\n</html>\n")
            .arg(head, heading, text, script);
    return page.toUtf8();
}

QCoro::Task<std::optional<GoogleDesktopAuthResult>> GoogleAuthService::triggerSignInDesktop() {
    // The server closes (dropping every connection) whenever this returns or raises.
    auto server = std::make_unique<LoopbackRedirectServer>();
    // Must come before the redirect address is built, as the port is known only once the server
    // listens.
    server->listen();
    const QString redirectUri = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
    const QString verifier = randomUrlSafe(64);
    const QString state = randomUrlSafe(32);
    const QUrl url = authorizationUrl(redirectUri, codeChallengeS256(verifier), state);

    if (!co_await launcher_->openExternal(url)) {
        reportText(report_codes::kAuthBrowserNotOpened,
                   QStringLiteral("The system browser refused to open the sign-in page"),
                   QStringLiteral("desktop OAuth browser launch"));
        co_return std::nullopt;
    }

    QByteArray target;
    std::exception_ptr timedOut;
    try {
        // Only a time-out is turned into an empty result here; other exceptions leave the function
        // and reach the caller.
        target = co_await server->waitForFirstRequest(kRedirectTimeoutMs);
    } catch (const TimeoutError&) {
        timedOut = std::current_exception();
    }
    if (timedOut) {
        server->close();
        reportError(report_codes::kAuthRedirectTimeout, timedOut,
                    QStringLiteral("desktop OAuth callback wait (5 min)"));
        co_return std::nullopt;
    }

    // The request target is a path with a query, such as "/?code=abc&state=xyz", which parses as a
    // relative URL.
    const QUrlQuery query(QUrl::fromEncoded(target));
    const bool hasError = query.hasQueryItem(QStringLiteral("error"));
    const bool hasCode = query.hasQueryItem(QStringLiteral("code"));
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    const QString returnedState = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);

    // The browser gets its page before the checks below return, and before close drops the
    // connection it travels on.
    server->answer(callbackHtml(!hasError && hasCode));
    server->close();

    // Looked at before the code, because a refusal by the provider normally comes without one and
    // would otherwise be reported as a missing code.
    if (hasError) {
        reportText(report_codes::kAuthRedirectError,
                   QStringLiteral("OAuth provider error=") + error,
                   QStringLiteral("desktop OAuth callback, redirect_uri=") + redirectUri);
        co_return std::nullopt;
    }
    if (!hasCode) {
        reportText(report_codes::kAuthRedirectNoCode,
                   QStringLiteral("OAuth callback missing authorization code"),
                   QStringLiteral("desktop OAuth callback parse"));
        co_return std::nullopt;
    }
    // Ties the callback to the browser page opened by this call. A missing state reads as an empty
    // string and so never equals the 32 characters generated above.
    if (returnedState != state) {
        reportText(report_codes::kAuthRedirectStateMismatch,
                   QStringLiteral("OAuth state mismatch — possible CSRF, aborting"),
                   QStringLiteral("desktop OAuth CSRF guard"));
        co_return std::nullopt;
    }
    // The redirect address goes along because the exchange has to name the same one as the
    // authorization request, including this run's port.
    co_return GoogleDesktopAuthResult{code, verifier, redirectUri};
}

// Disconnecting is a best effort: a failure is swallowed, so it cannot stop the caller's own
// sign-out.
QCoro::Task<> GoogleAuthService::signOut() {
    try {
        co_await facility_->disconnect();
    } catch (...) {
    }
}

} // namespace qv
