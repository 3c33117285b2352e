/*
 * Defines the provider whose factory makes the shared SettingsRequests object, registered with the
 * KeepAlive lifetime.
 */
#include "core/ui/settings_requests_provider.h"

namespace qv::ui {

const state::Provider<std::shared_ptr<SettingsRequests>> settingsRequestsProvider(
    "settingsRequestsProvider", [](state::Ref&) { return std::make_shared<SettingsRequests>(); },
    state::Lifetime::KeepAlive);

} // namespace qv::ui

#include "moc_settings_requests.cpp"
