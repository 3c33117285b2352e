#pragma once

namespace qv::registry {
class FeatureRegistry;
}

namespace qv::bibles {

// Its part of the preference bundle: the selected version.
void registerFeature(registry::FeatureRegistry& registry);

} // namespace qv::bibles
