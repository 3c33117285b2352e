/*
 * Collects what the features register and puts the shell together from it. Branches are stored
 * unchecked, so a feature may add one before or after setShell is called; the checks of branches
 * against keys wait for shell(), which must therefore run after the features have registered.
 * shell() copies what it returns and changes nothing here.
 */
#include "core/registry/feature_registry.h"

#include "base/errors.h"

#include <algorithm>

namespace qv::registry {

void FeatureRegistry::addRoute(router::RouteDef route) {
    routes_.push_back(std::move(route));
}

void FeatureRegistry::setShell(router::ShellBuilder builder, std::vector<QString> branchKeys) {
    if (shellBuilder_)
        throw StateError("a second shell was registered");
    shellBuilder_ = std::move(builder);
    branchKeys_ = std::move(branchKeys);
}

void FeatureRegistry::addBranch(const QString& key, router::BranchDef branch) {
    branches_.push_back({key, std::move(branch)});
}

void FeatureRegistry::addStartupStep(QString name, std::function<void()> run) {
    startupSteps_.push_back({std::move(name), std::move(run)});
}

void FeatureRegistry::addBundleOwner(std::vector<std::string> path,
                                     preferences::BundleReader reader) {
    bundleOwners_.push_back({std::move(path), std::move(reader)});
}

void FeatureRegistry::addPanel(const QString& place, PanelBuilder builder) {
    panelSlots_->setPanel(place, std::move(builder));
}

std::optional<router::ShellDef> FeatureRegistry::shell() const {
    // No shell and no branches is a valid program of plain routes and gives nullopt.
    if (!shellBuilder_) {
        if (!branches_.empty())
            throw StateError("shell branches were registered without a shell");
        return std::nullopt;
    }
    // Each branch counts itself once, so a count above 1 means a duplicate. This pass catches
    // branches without a key; the next loop catches keys without a branch.
    for (const Branch& branch : branches_) {
        const auto same = [&](const Branch& other) { return other.key == branch.key; };
        if (std::count_if(branches_.begin(), branches_.end(), same) > 1)
            throw StateError("the shell branch \"" + branch.key.toStdString() +
                             "\" was registered twice");
        if (std::find(branchKeys_.begin(), branchKeys_.end(), branch.key) == branchKeys_.end())
            throw StateError("the shell has no branch \"" + branch.key.toStdString() + "\"");
    }
    router::ShellDef shell;
    shell.builder = shellBuilder_;
    // The keys set the order, not the registration: keys a, b with branches registered as b, a
    // still give a, b. The check above has ruled out duplicates, so the first match is the only
    // one.
    for (const QString& key : branchKeys_) {
        auto it = std::find_if(branches_.begin(), branches_.end(),
                               [&](const Branch& b) { return b.key == key; });
        if (it == branches_.end())
            throw StateError("no feature registered the shell branch \"" + key.toStdString() +
                             "\"");
        shell.branches.push_back(it->def);
    }
    return shell;
}

} // namespace qv::registry
