#include "features/transcription/session_usage_notifier.h"

namespace qv::transcription {

SessionUsageState SessionUsageNotifier::build(state::Ref&) {
    return {};
}

const state::NotifierProvider<SessionUsageNotifier> sessionUsageProvider("sessionUsageProvider");

} // namespace qv::transcription
