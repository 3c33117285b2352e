#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::notes_panel {

// Fills the console's notes tab.
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::notes_panel
