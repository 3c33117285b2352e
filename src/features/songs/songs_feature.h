#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::songs {

// Its part of the preference bundle: the songs panel layout.
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::songs
