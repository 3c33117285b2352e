#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::backgrounds {

// The bundle's "backgrounds" place (the media panel's collections column).
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::backgrounds
