#pragma once

// Apart from the class: moc reads settings_requests.h and cannot parse the
// container's headers.

#include "core/ui/settings_requests.h"
#include "platform/state/providers.h"

#include <memory>

namespace qv::ui {

// One for the run.
extern const state::Provider<std::shared_ptr<SettingsRequests>> settingsRequestsProvider;

} // namespace qv::ui
