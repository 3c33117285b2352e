#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::display_settings {

// Its part of the preference bundle, "verses", and the start-up step that
// loads the typefaces its text styles name.
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::display_settings
