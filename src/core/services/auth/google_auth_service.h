#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {

class BrowserLauncher;
class GoogleSignInFacility;

// What a finished desktop flow hands to the sign-in state for the exchange.
struct GoogleDesktopAuthResult {
    QString code;
    QString codeVerifier;
    QString redirectUri;
};

// Google sign-in from the desktop: the authorization-code flow with PKCE (S256)
// through the system browser and a loopback redirect. The program never sees a
// Google token: the service exchanges the code. The code and verifier are
// never printed.
class GoogleAuthService {
public:
    static constexpr int kInitTimeoutMs = 5'000;
    static constexpr int kRedirectTimeoutMs = 300'000;

    // authorizationEndpoint: the identity provider's authorization URL,
    // without a query.
    GoogleAuthService(std::shared_ptr<GoogleSignInFacility> facility,
                      std::shared_ptr<BrowserLauncher> launcher, QString clientId,
                      QString productWebsite, QString authorizationEndpoint);
    ~GoogleAuthService();

    // Initialises the facility once; a failure is reported, never raised, and
    // the next call tries again.
    QCoro::Task<> initialize();
    bool isInitialized() const { return initialized_; }
    // The facility's sign-in and sign-out events.
    GoogleSignInFacility& events() const { return *facility_; }

    // Runs the loopback flow. Nothing when the browser did not open, no
    // redirect came in time, Google answered an error or a check failed; raises
    // the unexpected failures (after closing the server).
    QCoro::Task<std::optional<GoogleDesktopAuthResult>> triggerSignInDesktop();
    // Disconnects the account; every error is ignored.
    QCoro::Task<> signOut();

    // length characters drawn uniformly from the URL-safe base64 alphabet with
    // the operating system's secure random source.
    static QString randomUrlSafe(int length);
    // base64url of the SHA-256 of the verifier's UTF-8 bytes, without "=".
    static QString codeChallengeS256(const QString& verifier);
    QUrl authorizationUrl(const QString& redirectUri, const QString& challenge,
                          const QString& state) const;
    // The page shown in the browser after the redirect; it echoes nothing of
    // the request.
    QByteArray callbackHtml(bool success) const;

private:
    std::shared_ptr<GoogleSignInFacility> facility_;
    std::shared_ptr<BrowserLauncher> launcher_;
    QString clientId_;
    QString productWebsite_;
    QString authorizationEndpoint_;
    bool initialized_ = false;
};

} // namespace qv
