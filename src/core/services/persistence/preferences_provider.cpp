/*
 * Supplies file-backed preferences at the application's default location, typed as the interface
 * so that another implementation can replace them.
 */
#include "core/services/persistence/preferences_provider.h"

#include "core/services/persistence/preferences.h"

namespace qv {

const state::Provider<std::shared_ptr<Preferences>>
    preferencesProvider("preferencesProvider", [](state::Ref&) -> std::shared_ptr<Preferences> {
        return std::make_shared<SettingsPreferences>();
    });

} // namespace qv
