/*
 * Ties following into the program's routes and panels. The display page gets a branch of its own,
 * the transcript path is registered without a page and names the display path instead, and the
 * presenter's panel place gets a host for the publisher.
 */
#include "features/follow/follow_feature.h"

#include "core/registry/feature_registry.h"
#include "features/follow/follow_display_page.h"
#include "features/follow/follow_publisher_host.h"
#include "features/presenter/console_places.h"

namespace qv::follow {

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addRoute(
        {QStringLiteral("/follow/transcript"), {}, QStringLiteral("/follow/display")});
    registry.addBranch(
        QStringLiteral("follow"),
        {{{QStringLiteral("/follow/display"), registry::pageWithRouter<FollowDisplayPage>(), {}}},
         QStringLiteral("/follow/display")});
    registry.addPanel(presenter::places::kFollowPublisher,
                      [](state::Container& container, QWidget* parent) {
                          return new FollowPublisherHost(container, parent);
                      });
}

} // namespace qv::follow
