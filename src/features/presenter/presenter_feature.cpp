#include "features/presenter/presenter_feature.h"

#include "core/registry/feature_registry.h"
#include "features/presenter/live_display_page.h"
#include "features/presenter/presenter_layout.h"
#include "features/presenter/presenter_page.h"

namespace qv::presenter {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addRoute(
        {QStringLiteral("/live-display"), registry::plainPage<LiveDisplayPage>(), {}});
    // The places are shared: features registered after this one still fill them.
    auto page = [places = registry.panelSlots()](router::Router&, state::Container& container,
                                                 const router::RouteState&) -> QWidget* {
        return new PresenterPage(container, places);
    };
    registry.addBranch(QStringLiteral("presenter"),
                       {{{QStringLiteral("/presenter"), page, {}}}, QStringLiteral("/presenter")});
    registry.addBundleOwner(
        {"panels"}, [](state::Ref& ref) { return ref.read(presenterLayoutProvider).toJson(); });
}

} // namespace qv::presenter
