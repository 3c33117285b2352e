/*
 * Adds one route to the registry it is given, with a plain-page builder for LiveDisplayPage as its
 * target.
 */
#include "features/live_output/live_output_feature.h"

#include "core/registry/feature_registry.h"
#include "features/live_output/live_display_page.h"

namespace qv::live_output {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addRoute(
        {QStringLiteral("/live-display"), registry::plainPage<LiveDisplayPage>(), {}});
}

} // namespace qv::live_output
