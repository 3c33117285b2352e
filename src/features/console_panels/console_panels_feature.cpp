#include "features/console_panels/console_panels_feature.h"

#include "core/registry/feature_registry.h"
#include "features/console_panels/deck_panel.h"
#include "features/console_panels/go_live_panel.h"
#include "features/console_panels/preview_panel.h"
#include "features/presenter/console_places.h"

namespace qv::console_panels {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addPanel(
        presenter::places::kDeckPanel,
        [](state::Container& c, QWidget* parent) -> QWidget* { return new DeckPanel(c, parent); });
    registry.addPanel(presenter::places::kPreviewPanel,
                      [](state::Container& c, QWidget* parent) -> QWidget* {
                          return new PreviewPanel(c, parent);
                      });
    // The go-live panel builds the casting feature's places in its header and
    // body, whichever feature registers them and whenever.
    registry.addPanel(
        presenter::places::kGoLivePanel,
        [places = registry.panelSlots()](state::Container& c, QWidget* parent) -> QWidget* {
            return new GoLivePanel(c, places, parent);
        });
}

} // namespace qv::console_panels
