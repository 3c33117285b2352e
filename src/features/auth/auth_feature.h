#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::auth {

// What this feature adds to the program (called from the app's feature list).
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::auth
