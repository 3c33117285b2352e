#pragma once

// Stands in for session bookkeeping until live transcription lands: it keeps nothing, and sign-out
// already resets it.

#include "platform/state/providers.h"

namespace qv::transcription {

struct SessionUsageState {};

class SessionUsageNotifier : public state::Notifier<SessionUsageState> {
public:
    SessionUsageState build(state::Ref& ref) override;
};

extern const state::NotifierProvider<SessionUsageNotifier> sessionUsageProvider;

} // namespace qv::transcription
