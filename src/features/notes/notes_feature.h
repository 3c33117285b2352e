#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::notes {

// The notes layout's place in the preference bundle ("notes").
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::notes
