/*
 * Registers the profile page as a branch of its own, with "/profile" as its single route and its
 * start.
 */
#include "features/profile/profile_feature.h"

#include "core/registry/feature_registry.h"
#include "features/profile/profile_page.h"

namespace qv::profile {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addBranch(
        QStringLiteral("profile"),
        {{{QStringLiteral("/profile"), registry::pageWithContainer<ProfilePage>(), {}}},
         QStringLiteral("/profile")});
}

} // namespace qv::profile
