/*
 * Registers the "admin" branch of the router. The bare /admin has no page builder and names
 * /admin/people instead; the two real pages get theirs from adminPage, which puts the page in an
 * AdminShell.
 */
#include "features/admin/admin_feature.h"

#include "core/registry/feature_registry.h"
#include "features/admin/admin_events_page.h"
#include "features/admin/admin_people_page.h"
#include "features/admin/admin_shell.h"

namespace qv::admin {

namespace {
// A page of the console inside the admin frame.
router::PageBuilder adminPage(std::function<QWidget*(state::Container&)> make) {
    // The builder runs long after adminPage has returned, so it keeps its own copy of make. Every
    // call creates a new page and a new shell, which is told the current path.
    return [make](router::Router& r, state::Container& c, const router::RouteState& at) {
        return static_cast<QWidget*>(new AdminShell(&r, at.path, make(c)));
    };
}
} // namespace

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addBranch(QStringLiteral("admin"),
                       {{{QStringLiteral("/admin"), {}, QStringLiteral("/admin/people")},
                         {QStringLiteral("/admin/people"),
                          adminPage([](state::Container& c) { return new AdminPeoplePage(c); }),
                          {}},
                         {QStringLiteral("/admin/events"),
                          adminPage([](state::Container& c) { return new AdminEventsPage(c); }),
                          {}}},
                        QStringLiteral("/admin/people")});
}

} // namespace qv::admin
