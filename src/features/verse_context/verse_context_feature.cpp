/*
 * Connects the verse context tab to the feature registry. The tab's preferences each become a
 * bundle entry under "verseContext", read from the provider that holds the value, and the tab's
 * panel is registered as a factory for its place in the console.
 */
#include "features/verse_context/verse_context_feature.h"

#include "core/registry/feature_registry.h"
#include "features/presenter/console_places.h"
#include "features/verse_context/context_panel.h"
#include "features/verses/providers/context_preferences.h"

namespace qv::verse_context {

namespace {

// The reader captures p by reference, so p must outlive the registered owner; a temporary would
// bind to const P& and be left dangling.
template <typename P> void own(registry::FeatureRegistry& registry, const char* key, const P& p) {
    registry.addBundleOwner({"verseContext", key},
                            [&p](state::Ref& ref) -> Json { return ref.read(p); });
}

} // namespace

void registerFeature(registry::FeatureRegistry& registry) {
    using namespace verses;
    own(registry, "searchWidth", contextSearchWidthProvider);
    own(registry, "rightRatio", contextRightColSplitProvider);
    own(registry, "highConfWidth", highConfWidthProvider);
    own(registry, "highConfThreshold", highConfThresholdProvider);
    own(registry, "searchExpanded", contextSearchExpandedProvider);
    own(registry, "strongsOn", strongsModePersistedProvider);
    own(registry, "versionsWidth", versionsColWidthProvider);
    registry.addPanel(presenter::places::kContextPanel,
                      [](state::Container& c, QWidget* parent) -> QWidget* {
                          return new ContextPanel(c, parent);
                      });
}

} // namespace qv::verse_context
