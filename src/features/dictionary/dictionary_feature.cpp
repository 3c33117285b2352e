#include "features/dictionary/dictionary_feature.h"

#include "core/registry/feature_registry.h"
#include "features/dictionary/dictionary_split.h"

namespace qv::dictionary {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addBundleOwner({"dictionary", "split"}, [](state::Ref& ref) -> Json {
        return ref.read(dictionarySplitProvider);
    });
}

} // namespace qv::dictionary
