/*
 * Ties the publisher to the signed-in session through its ref, then completes with true without
 * waiting for anything.
 */
#include "core/services/realtime/user_prefs_publisher.h"

#include "core/services/auth/signed_in_session.h"

namespace qv {

QCoro::Task<bool> UserPrefsPublisher::build(state::Ref& ref) {
    bindToSignedInSession(ref);
    co_return true;
}

const state::AsyncNotifierProvider<UserPrefsPublisher>
    userPrefsPublisherProvider("userPrefsPublisherProvider");

} // namespace qv
