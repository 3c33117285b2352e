/*
 * Registers a factory under the songs panel's place; each call builds a new SongsPanel with the
 * container and parent it is given.
 */
#include "features/songs_panel/songs_panel_feature.h"

#include "core/registry/feature_registry.h"
#include "features/presenter/console_places.h"
#include "features/songs_panel/songs_panel.h"

namespace qv::songs_panel {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addPanel(
        presenter::places::kSongsPanel,
        [](state::Container& c, QWidget* parent) -> QWidget* { return new SongsPanel(c, parent); });
}

} // namespace qv::songs_panel
