#include "base/async/deferred.h"
#include "core/services/auth/sign_out_screens.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

QCoro::Task<> screensStepWaits(Deferred<void> gate) {
    co_await gate;
}

// Once the steps have ended, nothing of the run is left waiting on the
// limit: a wait that outlived its run would stay suspended for good when
// the screens' owner goes before the limit comes.
TEST(SignOutScreensRunTest, NothingWaitsOnTheLimitOnceTheStepsEnded) {
    test::FakeTimeSource time;
    SignOutScreens screens;
    Deferred<void> cleared;
    screens.add(SignOutScreens::Step::prepare,
                []() -> QCoro::Task<> { return []() -> QCoro::Task<> { co_return; }(); });
    screens.add(SignOutScreens::Step::clear, [cleared] { return screensStepWaits(cleared); });
    auto run = test::launch(screens.run());
    EXPECT_FALSE(run->done);
    cleared.resolve();
    ASSERT_TRUE(run->done);
    EXPECT_EQ(time.activeTimers(), 0) << "the limit still counts after the run";
}

// The screens going while a step still runs end the run (the limit that
// would have ended it goes with them).
TEST(SignOutScreensRunTest, ARunEndsWithTheScreens) {
    test::FakeTimeSource time;
    auto screens = std::make_unique<SignOutScreens>();
    Deferred<void> never;
    screens->add(SignOutScreens::Step::deliver, [never] { return screensStepWaits(never); });
    auto run = test::launch(screens->run());
    EXPECT_FALSE(run->done);
    screens.reset();
    EXPECT_TRUE(run->done);
    EXPECT_EQ(time.activeTimers(), 0);
    never.resolve();
}

} // namespace
} // namespace qv
