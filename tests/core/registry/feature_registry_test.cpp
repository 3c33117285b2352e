/*
 * Exercises the registry that features fill with routes, startup steps and shell branches.
 * Branches may be added before or after setShell; shell() later matches them against the shell's
 * keys and throws a StateError where the two do not fit. Routes and startup steps keep the order
 * in which they were added.
 */
#include "base/errors.h"
#include "core/registry/feature_registry.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace qv::registry {
namespace {

// The single route's path is also the initial location, so a test can tell branches apart by
// initialLocation alone.
router::BranchDef branch(const char* path) {
    return {{{QString::fromLatin1(path), plainPage<QLabel>(), {}}}, QString::fromLatin1(path)};
}

router::ShellBuilder anyShell() {
    return [](router::Router&, state::Container&, QWidget*) -> QWidget* { return new QLabel; };
}

TEST(FeatureRegistry, BranchesTakeTheShellsOrderWhateverOrderFeaturesRegisterIn) {
    FeatureRegistry registry;
    // Added before the shell has named its keys, so a branch's key cannot be checked at this point
    // and the check waits for shell().
    registry.addBranch("b", branch("/b"));
    registry.setShell(anyShell(), {"a", "b", "c"});
    registry.addBranch("c", branch("/c"));
    registry.addBranch("a", branch("/a"));
    const std::optional<router::ShellDef> shell = registry.shell();
    ASSERT_TRUE(shell);
    ASSERT_EQ(shell->branches.size(), 3u);
    EXPECT_EQ(shell->branches[0].initialLocation, "/a");
    EXPECT_EQ(shell->branches[1].initialLocation, "/b");
    EXPECT_EQ(shell->branches[2].initialLocation, "/c");
}

TEST(FeatureRegistry, RoutesAndStartupStepsKeepTheirOrder) {
    FeatureRegistry registry;
    std::vector<int> ran;
    registry.addRoute({"/one", plainPage<QLabel>(), {}});
    // This route has no page of its own and only sends the visitor on to "/one".
    registry.addRoute({"/two", {}, "/one"});
    registry.addStartupStep("first", [&] { ran.push_back(1); });
    registry.addStartupStep("second", [&] { ran.push_back(2); });
    ASSERT_EQ(registry.routes().size(), 2u);
    EXPECT_EQ(registry.routes()[1].redirectTo, "/one");
    for (const StartupStep& step : registry.startupSteps())
        step.run();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(registry.startupSteps()[1].name, "second");
    // With neither a shell nor branches the result is empty. Branches without a shell are an error
    // instead, as the next test shows.
    EXPECT_FALSE(registry.shell());
}

TEST(FeatureRegistry, AnIncompleteOrAmbiguousShellIsRefusedByName) {
    struct Case {
        const char* name;
        std::function<void(FeatureRegistry&)> fill;
        const char* message;
    };
    const std::vector<Case> cases{
        {"missing branch",
         [](FeatureRegistry& r) {
             r.setShell(anyShell(), {"a", "b"});
             r.addBranch("a", branch("/a"));
         },
         "no feature registered the shell branch \"b\""},
        {"unknown key",
         [](FeatureRegistry& r) {
             r.setShell(anyShell(), {"a"});
             r.addBranch("a", branch("/a"));
             r.addBranch("x", branch("/x"));
         },
         "the shell has no branch \"x\""},
        {"twice",
         [](FeatureRegistry& r) {
             r.setShell(anyShell(), {"a"});
             r.addBranch("a", branch("/a"));
             r.addBranch("a", branch("/a2"));
         },
         "the shell branch \"a\" was registered twice"},
        {"no shell", [](FeatureRegistry& r) { r.addBranch("a", branch("/a")); },
         "shell branches were registered without a shell"},
    };
    for (const Case& c : cases) {
        FeatureRegistry registry;
        // Filling happens outside the try block, so a throw from addBranch or setShell would fail
        // the test: all four refusals must come from shell(). In the "twice" case the paths
        // differ, and the repeated key alone is enough.
        c.fill(registry);
        try {
            registry.shell();
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message)) << c.name;
        }
    }
    FeatureRegistry registry;
    // An empty key list still counts as a shell, so the second setShell is refused at once,
    // without waiting for shell().
    registry.setShell(anyShell(), {});
    EXPECT_THROW(registry.setShell(anyShell(), {}), StateError);
}

} // namespace
} // namespace qv::registry
