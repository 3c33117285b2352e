#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::verse_context {

// The verse context tab's preferences in the bundle.
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::verse_context
