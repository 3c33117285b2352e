/*
 * Builds the shared service client from the application settings.
 */
#include "core/services/api/api_client_provider.h"

#include "core/services/api/api_client.h"
#include "core/settings/app_settings.h"
#include "platform/state/providers.h"

namespace qv {

const state::Provider<std::shared_ptr<ApiClient>>
    apiClientProvider("apiClientProvider", [](state::Ref&) {
        // The client keeps this base URL for its lifetime; it has no setter for it.
        return std::make_shared<ApiClient>(appSettings().apiBaseUrl);
    });

} // namespace qv
