#include "features/presenter/presenter_feature.h"

#include "core/registry/feature_registry.h"
#include "features/presenter/live_display_page.h"
#include "features/presenter/presenter_page.h"

namespace qv::presenter {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addRoute(
        {QStringLiteral("/live-display"), registry::plainPage<LiveDisplayPage>(), {}});
    registry.addBranch(QStringLiteral("presenter"),
                       {{{QStringLiteral("/presenter"), registry::plainPage<PresenterPage>(), {}}},
                        QStringLiteral("/presenter")});
}

} // namespace qv::presenter
