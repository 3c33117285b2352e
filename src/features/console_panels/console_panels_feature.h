#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::console_panels {

// Fills the console's top row: the deck, the preview and the go-live panel.
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::console_panels
