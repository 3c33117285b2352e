#pragma once

#include <memory>

namespace qv {
class ClientEventLogger;
namespace state {
template <typename T> class Provider;
}

// The telemetry logger of the run, created the first time something logs:
//   container.read(clientEventLoggerProvider)->log("client_error", metadata, "stt_device_lost");
// Creating it installs ApiClient's failure hook (failed service calls become
// events from then on); disposing it removes the hook, then disposes the logger.
extern const state::Provider<std::shared_ptr<ClientEventLogger>> clientEventLoggerProvider;

} // namespace qv
