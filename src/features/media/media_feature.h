#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::media {

// Puts the media tab in the console's bottom tabs.
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::media
