#pragma once

#include "core/registry/panel_slots.h"
#include "core/services/preferences/preference_bundle.h"
#include "platform/router/router.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What a feature adds to the program. Each feature that has pages or start-up
// steps exports one `void registerFeature(registry::FeatureRegistry&)`; the
// app's feature list (app/feature_list.cpp) calls them, and the app builds its
// route table and start-up from what was registered.
namespace qv::registry {

struct BundleOwner {
    // A place of the preference bundle (preferences::PreferenceBundle).
    std::vector<std::string> path;
    preferences::BundleReader reader;
};

struct StartupStep {
    QString name;
    // Runs before the container exists; starts its work and returns.
    std::function<void()> run;
};

class FeatureRegistry {
public:
    // A page outside the shell.
    void addRoute(router::RouteDef route);
    // The shell and the keys of its branches, in the order it shows them.
    void setShell(router::ShellBuilder builder, std::vector<QString> branchKeys);
    // The routes of the shell's branch `key`.
    void addBranch(const QString& key, router::BranchDef branch);
    void addStartupStep(QString name, std::function<void()> run);
    // The feature's part of the user's preference bundle.
    void addBundleOwner(std::vector<std::string> path, preferences::BundleReader reader);
    // Fills a named place of another feature's page (see panel_slots.h).
    void addPanel(const QString& place, PanelBuilder builder);

    const std::vector<router::RouteDef>& routes() const { return routes_; }
    // The shell with its branches in its order; StateError when a branch was
    // registered twice, for no key of the shell, or a key has no branch.
    std::optional<router::ShellDef> shell() const;
    const std::vector<StartupStep>& startupSteps() const { return startupSteps_; }
    const std::vector<BundleOwner>& bundleOwners() const { return bundleOwners_; }
    // Shared, so a page registered before the features that fill its places
    // still sees them.
    std::shared_ptr<const PanelSlots> panelSlots() const { return panelSlots_; }

private:
    struct Branch {
        QString key;
        router::BranchDef def;
    };
    std::vector<router::RouteDef> routes_;
    router::ShellBuilder shellBuilder_;
    std::vector<QString> branchKeys_;
    std::vector<Branch> branches_;
    std::vector<StartupStep> startupSteps_;
    std::vector<BundleOwner> bundleOwners_;
    std::shared_ptr<PanelSlots> panelSlots_ = std::make_shared<PanelSlots>();
};

// A page builder for a page made from the router and the container.
template <typename Page> router::PageBuilder pageWithRouter() {
    return [](router::Router& r, state::Container& c, const router::RouteState&) -> QWidget* {
        return new Page(r, c);
    };
}
// A page builder for a page made from the container alone.
template <typename Page> router::PageBuilder pageWithContainer() {
    return [](router::Router&, state::Container& c, const router::RouteState&) -> QWidget* {
        return new Page(c);
    };
}
// A page builder for a page that needs neither.
template <typename Page> router::PageBuilder plainPage() {
    return [](router::Router&, state::Container&, const router::RouteState&) -> QWidget* {
        return new Page;
    };
}

} // namespace qv::registry
