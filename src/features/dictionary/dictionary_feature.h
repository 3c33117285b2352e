#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::dictionary {

// Its part of the preference bundle (the dictionary split) and the console's
// dictionary tab.
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::dictionary
