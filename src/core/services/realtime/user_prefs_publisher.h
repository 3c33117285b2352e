#pragma once

// Stands in for the preference publisher until follow mode lands: it publishes
// nothing, and sign-out already resets it.

#include "platform/state/providers.h"

namespace qv {

// Its value is true once it has started.
class UserPrefsPublisher : public state::AsyncNotifier<bool> {
public:
    QCoro::Task<bool> build(state::Ref& ref) override;
};

extern const state::AsyncNotifierProvider<UserPrefsPublisher> userPrefsPublisherProvider;

} // namespace qv
