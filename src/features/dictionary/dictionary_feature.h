#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::dictionary {

// Its part of the preference bundle: the dictionary split.
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::dictionary
