/*
 * Registers a bundle owner for the "notes" key whose callback reads notesPanelLayoutProvider and
 * returns its value as JSON.
 */
#include "features/notes/notes_feature.h"

#include "core/registry/feature_registry.h"
#include "features/notes/notes_panel_layout.h"

namespace qv::notes {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addBundleOwner(
        {"notes"}, [](state::Ref& ref) { return ref.read(notesPanelLayoutProvider).toJson(); });
}

} // namespace qv::notes
