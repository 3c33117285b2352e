#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace qv {

enum class GoogleAuthEventKind { signIn, signOut };

// The platform's Google account session: initialised once with the client
// identifier, it tells of sign-ins and sign-outs on Google's side and can
// disconnect the account from the application.
class GoogleSignInFacility : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~GoogleSignInFacility() override = default;

    virtual QCoro::Task<> initialize(QString clientId) = 0;
    virtual QCoro::Task<> disconnect() = 0;

Q_SIGNALS:
    void authEvent(qv::GoogleAuthEventKind kind);
    void streamError(QString error);
};

// On the desktop the service exchanges the code with Google and the program
// never holds a Google session or token: there is no Google-side event to
// tell of and nothing of Google's to revoke locally. Initialising checks that
// a client identifier is configured.
class DesktopGoogleSignInFacility final : public GoogleSignInFacility {
    Q_OBJECT
public:
    using GoogleSignInFacility::GoogleSignInFacility;

    QCoro::Task<> initialize(QString clientId) override;
    QCoro::Task<> disconnect() override;
};

} // namespace qv
