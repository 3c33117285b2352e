/*
 * Refuses a client identifier that is empty or only blanks by raising StateError to whoever awaits
 * the task; disconnecting ends at once.
 */
#include "core/services/auth/google_sign_in_facility.h"

#include "base/errors.h"

namespace qv {

QCoro::Task<> DesktopGoogleSignInFacility::initialize(QString clientId) {
    if (clientId.trimmed().isEmpty())
        throw StateError("no Google OAuth client identifier is configured");
    co_return;
}

QCoro::Task<> DesktopGoogleSignInFacility::disconnect() {
    co_return;
}

} // namespace qv

#include "moc_google_sign_in_facility.cpp"
