/*
 * Checks timers, delays and spawned tasks against a fake clock that moves only when a test calls
 * advance(). The clock has to exist before the timers and tasks that are to run on it. A test
 * starts them, advances to just before the due time and then onto it, so no real waiting is
 * involved. The spawn tests use the same clock to make a task fail after its caller has moved on,
 * and check where the error ends up.
 */
#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/time/time_source.h"
#include "support/fake_time_source.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(FakeTimeTest, TimersFireInDueOrderAsTimeAdvances) {
    qv::test::FakeTimeSource time;
    std::vector<int> fired;
    qv::Timer a, b;
    a.setSingleShot(true);
    b.setSingleShot(true);
    QObject::connect(&a, &qv::Timer::timeout, [&] { fired.push_back(1); });
    QObject::connect(&b, &qv::Timer::timeout, [&] { fired.push_back(2); });
    a.start(300);
    b.start(100);
    time.advance(99);
    EXPECT_TRUE(fired.empty());
    time.advance(1);
    EXPECT_EQ(fired, std::vector<int>{2});
    // The clock goes from 100 to 1,100 and passes the first timer's due time of 300. Being
    // single-shot, that timer fires once however far the clock jumps.
    time.advance(1000);
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));
    EXPECT_EQ(time.activeTimers(), 0);
}

TEST(FakeTimeTest, RepeatingTimerFiresEveryInterval) {
    qv::test::FakeTimeSource time;
    int count = 0;
    qv::Timer t;
    QObject::connect(&t, &qv::Timer::timeout, [&] { ++count; });
    t.start(60'000);
    // A single jump over three intervals of 60,000 ms has to give three timeouts, not one.
    time.advance(180'000);
    EXPECT_EQ(count, 3);
    t.stop();
    time.advance(60'000);
    EXPECT_EQ(count, 3);
}

// A task can outlive the clock it started on (an upload still running after
// its test ended): its timers go quiet instead of reaching the freed clock.
TEST(FakeTimeTest, TimersOutliveTheirSourceQuietly) {
    auto time = std::make_unique<qv::test::FakeTimeSource>();
    int fired = 0;
    qv::Timer running, idle;
    QObject::connect(&running, &qv::Timer::timeout, [&] { ++fired; });
    QObject::connect(&idle, &qv::Timer::timeout, [&] { ++fired; });
    running.start(100);
    // Destroys the clock while one timer is running and the other has not been started yet.
    time.reset();
    EXPECT_FALSE(running.isActive());
    running.stop();
    // Starting a timer whose clock is gone has no effect; it does not move over to a newer clock.
    idle.start(50);
    EXPECT_FALSE(idle.isActive());

    qv::test::FakeTimeSource next;
    next.advance(1000);
    EXPECT_EQ(fired, 0);
    qv::Timer fresh;
    fresh.setSingleShot(true);
    QObject::connect(&fresh, &qv::Timer::timeout, [&] { ++fired; });
    fresh.start(10);
    next.advance(10);
    EXPECT_EQ(fired, 1) << "timers made on the next clock run on it";
}

TEST(BoundedIntervalTest, ClampsWhatOutsideNumbersComputeBeforeATimerSeesIt) {
    struct Case {
        double ms;
        int expected;
    };
    // NaN falls to the lower bound, and infinities go to the bound on their side. 4294967296 is
    // 2^32, which would become 0 if cut to 32 bits, so the bounds have to apply before the
    // conversion to int. Halves round up: 27,000.5 gives 27,001.
    const Case cases[] = {
        {27'000.4, 27'000},
        {27'000.5, 27'001},
        {0.0, 1'000},
        {-4'500.0, 1'000},
        {1e300, 600'000},
        {-1e300, 1'000},
        {4294967296.0, 600'000},
        {std::numeric_limits<double>::quiet_NaN(), 1'000},
        {std::numeric_limits<double>::infinity(), 600'000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::boundedIntervalMs(c.ms, 1'000, 600'000), c.expected) << c.ms;
}

// The task keeps a reference to the flag across the delay, so the caller's variable has to live
// until the task has finished.
QCoro::Task<> waitThenSet(bool& flag) {
    co_await qv::delay(15'000);
    flag = true;
}

TEST(FakeTimeTest, DelayCompletesOnlyWhenTimeReachesIt) {
    qv::test::FakeTimeSource time;
    bool done = false;
    qv::spawn(waitThenSet(done));
    time.advance(14'999);
    EXPECT_FALSE(done);
    time.advance(1);
    EXPECT_TRUE(done);
}

QCoro::Task<> failLater() {
    co_await qv::delay(10);
    throw qv::StateError("boom");
}

TEST(SpawnTest, UnawaitedFailureReachesTheHookNotTheEventLoop) {
    qv::test::FakeTimeSource time;
    QString seen;
    // Nobody awaits the task and no error handler is passed to spawn(), so this hook is the only
    // place where the failure can be seen.
    qv::setUnhandledErrorHook([&](const QString& error, const QString&) { seen = error; });
    qv::spawn(failLater());
    time.advance(10);
    EXPECT_EQ(seen, "boom");
    // The hook refers to a local variable, so it is removed before that variable goes.
    qv::setUnhandledErrorHook({});
}

TEST(SpawnTest, OnErrorReceivesTheFailure) {
    qv::test::FakeTimeSource time;
    QString seen;
    qv::spawn(failLater(), [&](std::exception_ptr e) { seen = qv::describeException(e); });
    time.advance(10);
    EXPECT_EQ(seen, "boom");
}

} // namespace
