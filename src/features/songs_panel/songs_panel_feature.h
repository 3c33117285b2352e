#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::songs_panel {

// Fills the console's songs tab.
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::songs_panel
