/*
 * Registers the "songs" key with a callback that reads the panel layout when called and gives it
 * as JSON.
 */
#include "features/songs/songs_feature.h"

#include "core/registry/feature_registry.h"
#include "features/songs/songs_panel_layout.h"

namespace qv::songs {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addBundleOwner(
        {"songs"}, [](state::Ref& ref) { return ref.read(songsPanelLayoutProvider).toJson(); });
}

} // namespace qv::songs
