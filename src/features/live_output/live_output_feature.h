/*
 * Declares the route registration; a reference needs only the forward-declared registry.
 */
#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::live_output {

// "/live-display".
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::live_output
