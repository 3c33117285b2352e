#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::display_settings {

// Its part of the preference bundle: "verses".
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::display_settings
