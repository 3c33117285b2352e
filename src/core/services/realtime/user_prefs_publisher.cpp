#include "core/services/realtime/user_prefs_publisher.h"

namespace qv {

QCoro::Task<bool> UserPrefsPublisher::build(state::Ref&) {
    co_return true;
}

const state::AsyncNotifierProvider<UserPrefsPublisher>
    userPrefsPublisherProvider("userPrefsPublisherProvider");

} // namespace qv
