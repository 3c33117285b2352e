#pragma once

#include "features/live_output/render_capture_service.h"
#include "platform/state/providers.h"

#include <memory>

namespace qv::live_output {

// The run's one capture service; kept for the run.
extern const state::Provider<std::shared_ptr<RenderCaptureService>> renderCaptureServiceProvider;

} // namespace qv::live_output
