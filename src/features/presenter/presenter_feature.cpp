/*
 * Registers the console's route as a branch of its own and makes this feature the owner of the
 * "panels" entry of the preference bundle.
 */
#include "features/presenter/presenter_feature.h"

#include "core/registry/feature_registry.h"
#include "features/presenter/presenter_layout.h"
#include "features/presenter/presenter_page.h"

namespace qv::presenter {

void registerFeature(registry::FeatureRegistry& registry) {
    // The places are shared: features registered after this one still fill them.
    auto page = [places = registry.panelSlots()](router::Router&, state::Container& container,
                                                 const router::RouteState&) -> QWidget* {
        return new PresenterPage(container, places);
    };
    registry.addBranch(QStringLiteral("presenter"),
                       {{{QStringLiteral("/presenter"), page, {}}}, QStringLiteral("/presenter")});
    // The layout is read when the callback runs, so the entry holds the state of that moment, in
    // the form tryParse reads back.
    registry.addBundleOwner(
        {"panels"}, [](state::Ref& ref) { return ref.read(presenterLayoutProvider).toJson(); });
}

} // namespace qv::presenter
