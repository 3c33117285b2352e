/*
 * Gives the registry two callbacks, one that reads the column split as JSON for the bundle and one
 * that builds the panel under the parent it is handed.
 */
#include "features/dictionary/dictionary_feature.h"

#include "core/registry/feature_registry.h"
#include "features/dictionary/dictionary_panel.h"
#include "features/dictionary/dictionary_split.h"
#include "features/presenter/console_places.h"

namespace qv::dictionary {

void registerFeature(registry::FeatureRegistry& registry) {
    // The split is read when the callback runs, not at registration.
    registry.addBundleOwner({"dictionary", "split"}, [](state::Ref& ref) -> Json {
        return ref.read(dictionarySplitProvider);
    });
    registry.addPanel(presenter::places::kDictionaryPanel,
                      [](state::Container& c, QWidget* parent) -> QWidget* {
                          return new DictionaryPanel(c, parent);
                      });
}

} // namespace qv::dictionary
