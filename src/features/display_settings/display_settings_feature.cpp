/*
 * Hooks the display settings into the application: fonts load as a start-up step, and the current
 * settings are handed over as JSON for the bundle key "verses".
 */
#include "features/display_settings/display_settings_feature.h"

#include "core/registry/feature_registry.h"
#include "features/display_settings/display_fonts.h"
#include "features/display_settings/display_settings_notifier.h"

namespace qv::display_settings {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addStartupStep(QStringLiteral("display fonts"), &loadDisplayFonts);
    registry.addBundleOwner({"verses"}, [](state::Ref& ref) {
        return ref.read(displaySettingsNotifierProvider).toJson();
    });
}

} // namespace qv::display_settings
