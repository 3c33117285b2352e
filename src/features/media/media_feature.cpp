/*
 * Registers a factory under the media panel's place, so each MediaPanel is built with the state
 * container and parent handed in.
 */
#include "features/media/media_feature.h"

#include "core/registry/feature_registry.h"
#include "features/media/media_panel.h"
#include "features/presenter/console_places.h"

namespace qv::media {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addPanel(
        presenter::places::kMediaPanel,
        [](state::Container& c, QWidget* parent) -> QWidget* { return new MediaPanel(c, parent); });
}

} // namespace qv::media
