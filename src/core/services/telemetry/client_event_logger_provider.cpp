/*
 * Builds the shared logger and connects it to the API client's failure hook, undoing both when the
 * provider is disposed.
 */
#include "core/services/telemetry/client_event_logger_provider.h"

#include "core/services/api/api_client.h"
#include "core/services/api/api_client_provider.h"
#include "core/services/telemetry/client_event_logger.h"
#include "platform/state/providers.h"

namespace qv {

const state::Provider<std::shared_ptr<ClientEventLogger>>
    clientEventLoggerProvider("clientEventLoggerProvider", [](state::Ref& ref) {
        std::shared_ptr<ApiClient> api = ref.read(apiClientProvider);
        auto logger = std::make_shared<ClientEventLogger>(api);
        // The logger owns the client, and the client holds the hook. A strong pointer in the hook
        // would close that circle and keep both alive.
        std::weak_ptr<ClientEventLogger> weak = logger;
        api->setOnFailure([weak](const ApiFailure& failure) {
            if (auto l = weak.lock())
                l->logApiFailure(failure);
        });
        ref.onDispose([api, logger] {
            api->setOnFailure({});
            logger->dispose();
        });
        return logger;
    });

} // namespace qv
