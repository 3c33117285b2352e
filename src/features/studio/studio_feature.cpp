/*
 * Registers the studio page at /studio and supplies the studio part of the preference bundle from
 * the layout state.
 */
#include "features/studio/studio_feature.h"

#include "core/registry/feature_registry.h"
#include "features/studio/state/studio_layout.h"
#include "features/studio/studio_page.h"

namespace qv::studio {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addBranch(
        QStringLiteral("studio"),
        {{{QStringLiteral("/studio"), registry::pageWithContainer<StudioPage>(), {}}},
         QStringLiteral("/studio")});
    // The key must stay the one StudioLayout::build() looks up.
    registry.addBundleOwner(
        {"studio"}, [](state::Ref& ref) { return ref.read(studioLayoutProvider).toJson(); });
}

} // namespace qv::studio
