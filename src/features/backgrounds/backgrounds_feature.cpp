/*
 * Registers a reader for the bundle's "leftRatio" value, which reads librarySplitProvider at the
 * time the registry calls it.
 */
#include "features/backgrounds/backgrounds_feature.h"

#include "core/registry/feature_registry.h"
#include "features/backgrounds/background_library.h"

namespace qv::backgrounds {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addBundleOwner({"backgrounds", "leftRatio"},
                            [](state::Ref& ref) -> Json { return ref.read(librarySplitProvider); });
}

} // namespace qv::backgrounds
