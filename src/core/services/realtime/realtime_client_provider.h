#pragma once

// The signed-in user's realtime connection. Its value is a ReverbClient built
// from the service's realtime configuration, not yet connected (the first
// subscribe connects it); it lives for the run, is closed when the provider
// goes, and sign-out resets it so that the next user gets a fresh one:
//   auto client = co_await state::future(container, realtimeClientProvider);
//   auto stream = client->subscribe("private-user." + userId);

#include "platform/state/providers.h"

#include <memory>

namespace qv {

class ReverbClient;

extern const state::FutureProvider<std::shared_ptr<ReverbClient>> realtimeClientProvider;

// Logs an abnormal close of the realtime socket as the telemetry event
// "ws_disconnect_abnormal" (the reason cut to 200 characters). Never throws.
void logRealtimeAbnormalClose(state::Container& container, const QString& reason);

} // namespace qv
