/*
 * Gives the preference bundle its entry for the selected Bible version, read when the bundle asks
 * for it, with JSON null when none is selected.
 */
#include "features/bibles/bibles_feature.h"

#include "core/registry/feature_registry.h"
#include "features/bibles/selected_bible_version_notifier.h"

namespace qv::bibles {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addBundleOwner({"verseContext", "selectedVersion"}, [](state::Ref& ref) -> Json {
        const std::optional<QString> abbreviation = ref.read(selectedBibleVersionProvider);
        return abbreviation ? Json(toStd(*abbreviation)) : Json(nullptr);
    });
}

} // namespace qv::bibles
