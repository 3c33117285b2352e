#include "features/main/main_feature.h"

#include "core/registry/feature_registry.h"
#include "features/main/main_shell.h"

namespace qv::main_shell {

void registerFeature(registry::FeatureRegistry& registry) {
    // The branches in the order the drawer shows them (see labelForBranch).
    registry.setShell(
        [](router::Router& router, state::Container& container, QWidget* branchArea) -> QWidget* {
            return new MainShell(router, container, branchArea);
        },
        {QStringLiteral("profile"), QStringLiteral("presenter"), QStringLiteral("follow"),
         QStringLiteral("admin"), QStringLiteral("studio")});
}

} // namespace qv::main_shell
