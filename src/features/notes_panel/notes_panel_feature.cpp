/*
 * Gives the registry a factory for the notes place; the NotesPanel is built when that factory is
 * called, not at registration.
 */
#include "features/notes_panel/notes_panel_feature.h"

#include "core/registry/feature_registry.h"
#include "features/notes_panel/notes_panel.h"
#include "features/presenter/console_places.h"

namespace qv::notes_panel {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addPanel(
        presenter::places::kNotesPanel,
        [](state::Container& c, QWidget* parent) -> QWidget* { return new NotesPanel(c, parent); });
}

} // namespace qv::notes_panel
