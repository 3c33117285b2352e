#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::app {

// Calls every feature's registration, in the order the program wants them.
void registerFeatures(registry::FeatureRegistry& registry);

// The registry filled by registerFeatures, made on first use and kept.
const registry::FeatureRegistry& programFeatures();

} // namespace qv::app
