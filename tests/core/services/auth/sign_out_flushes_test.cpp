/*
 * Runs sign-out flushes that wait on hand-resolved gates, with a fake clock in place of real time.
 * Two runs share one set of flushes: the first ends when both gates open, the second when its
 * limit of 1000 is used up. A set without flushes ends at once.
 */
#include "base/async/deferred.h"
#include "core/services/auth/sign_out_flushes.h"
#include "support/fake_time_source.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

QCoro::Task<> waitFor(Deferred<void> gate, int* ended) {
    co_await gate;
    ++*ended;
}

TEST(SignOutFlushesTest, WaitsForEveryFlushButNoLongerThanItsLimit) {
    test::FakeTimeSource time;
    SignOutFlushes flushes;
    Deferred<void> first;
    Deferred<void> second;
    int ended = 0;
    flushes.add([&] { return waitFor(first, &ended); });
    const int key = flushes.add([&] { return waitFor(second, &ended); });

    auto all = test::launch(flushes.runAll(1000));
    EXPECT_FALSE(all->done);
    first.resolve();
    EXPECT_FALSE(all->done) << "one flush still runs";
    second.resolve();
    EXPECT_TRUE(all->done);
    EXPECT_EQ(ended, 2);

    // A flush that never ends holds the sign-out up for the limit only.
    flushes.remove(key);
    Deferred<void> never;
    flushes.add([&] { return waitFor(never, &ended); });
    Deferred<void> again;
    // The first flush is still registered and captured this variable by reference, so the second
    // run waits on the new gate, not on the one already resolved.
    first = again;
    auto bounded = test::launch(flushes.runAll(1000));
    again.resolve();
    time.advance(999);
    EXPECT_FALSE(bounded->done);
    time.advance(1);
    EXPECT_TRUE(bounded->done);
    never.resolve();

    SignOutFlushes none;
    auto empty = test::launch(none.runAll());
    EXPECT_TRUE(empty->done);
}

} // namespace
} // namespace qv
