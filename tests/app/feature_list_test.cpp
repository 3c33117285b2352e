#include "app/feature_list.h"
#include "core/registry/feature_registry.h"
#include "core/services/preferences/preference_bundle.h"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

// The drawer's entries are the shell's branches by index, so the order the
// program assembles them in is part of the shell.
TEST(FeatureList, TheShellGetsItsFiveBranchesInTheDrawersOrder) {
    const std::optional<router::ShellDef> shell = programFeatures().shell();
    ASSERT_TRUE(shell);
    std::vector<QString> initial;
    for (const router::BranchDef& branch : shell->branches)
        initial.push_back(branch.initialLocation);
    EXPECT_EQ(initial, (std::vector<QString>{"/profile", "/presenter", "/follow/display",
                                             "/admin/people", "/studio"}));
}

TEST(FeatureList, EveryFlatPageAndStartupStepIsRegistered) {
    std::vector<QString> paths;
    for (const router::RouteDef& route : programFeatures().routes())
        paths.push_back(route.path);
    EXPECT_EQ(paths,
              (std::vector<QString>{"/", "/login", "/signup", "/forgot-password", "/reset-password",
                                    "/live-display", "/follow/transcript"}));
    std::vector<QString> steps;
    for (const registry::StartupStep& step : programFeatures().startupSteps())
        steps.push_back(step.name);
    EXPECT_EQ(steps,
              (std::vector<QString>{"cast crash recovery", "cast window host", "display fonts"}));
}

// A place of the preference bundle that nobody owns is sent with its declared
// default, and the service's answer then overwrites what the user chose.
TEST(FeatureList, EveryPlaceOfThePreferenceBundleHasAnOwner) {
    programFeatures();
    EXPECT_EQ(preferences::PreferenceBundle::instance().unowned(), std::vector<std::string>{});
}

} // namespace
} // namespace qv::app
