#include "features/presenter/presenter_feature.h"

#include "core/registry/feature_registry.h"
#include "features/presenter/presenter_layout.h"
#include "features/presenter/presenter_page.h"

namespace qv::presenter {

namespace {

Json layoutJson(const PresenterLayoutState& s) {
    Json flex = Json::array();
    for (double f : s.columnFlexes)
        flex.push_back(static_cast<int>(f));
    Json split = Json::array();
    for (double r : s.columnSplits)
        split.push_back(r);
    Json json = Json::object();
    json["colFlex"] = flex;
    json["colSplit"] = split;
    return json;
}

} // namespace

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addBranch(QStringLiteral("presenter"),
                       {{{QStringLiteral("/presenter"), registry::plainPage<PresenterPage>(), {}}},
                        QStringLiteral("/presenter")});
    registry.addBundleOwner(
        {"panels"}, [](state::Ref& ref) { return layoutJson(ref.read(presenterLayoutProvider)); });
}

} // namespace qv::presenter
