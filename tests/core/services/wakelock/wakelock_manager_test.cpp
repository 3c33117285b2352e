/*
 * Checks a wake lock shared by counting: acquire and release change the number of holders, and the
 * platform is switched only when that number leaves or returns to zero. A recording fake replaces
 * the platform, so a test can read the switches made, delay their answers or make one fail. The
 * last tests let a provider hold the lock for as long as something listens to it.
 */
#include "core/services/wakelock/platform_wake_lock.h"
#include "core/services/wakelock/wakelock_manager.h"

#include "base/async/deferred.h"
#include "base/errors.h"
#include "platform/state/providers.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <gtest/gtest.h>
#include <vector>

namespace qv {
namespace {

// Records every switch; can hold its answer to show what happens meanwhile.
class RecordingWakeLock final : public PlatformWakeLock {
public:
    // The call is recorded before it can fail or wait, so calls also shows switches that were
    // refused or are still unanswered.
    QCoro::Task<> setEnabled(bool enabled) override {
        calls.push_back(enabled);
        if (failNext) {
            failNext = false;
            throw Error("platform refused");
        }
        if (holdAnswers) {
            // The copy put into pending shares its state with this one, so resolving it there
            // resumes the coroutine here.
            Deferred<void> answer;
            pending.push_back(answer);
            co_await answer;
        }
    }
    void answerAll() {
        // The list is emptied before anything is resolved, because a resumed coroutine may run at
        // once and add a new entry while this loop is walking.
        auto all = std::exchange(pending, {});
        for (auto& a : all)
            a.resolve();
    }

    std::vector<bool> calls;
    bool holdAnswers = false;
    bool failNext = false;
    std::vector<Deferred<void>> pending;
};

class WakelockManagerTest : public ::testing::Test {
protected:
    // Some tests end with the lock still held while the next counts from zero, so they rely on
    // this installation resetting the holder count too.
    void SetUp() override {
        lock = std::make_shared<RecordingWakeLock>();
        WakelockManager::setPlatformForTests(lock);
    }
    void TearDown() override { WakelockManager::setPlatformForTests(nullptr); }

    std::shared_ptr<RecordingWakeLock> lock;
};

TEST_F(WakelockManagerTest, TwoAcquiresAndOneReleaseKeepItHeld) {
    test::run(WakelockManager::acquire());
    test::run(WakelockManager::acquire());
    test::run(WakelockManager::release());
    EXPECT_EQ(lock->calls, std::vector<bool>{true});
    EXPECT_EQ(WakelockManager::holders(), 1);
}

TEST_F(WakelockManagerTest, TheLastReleaseTurnsItOffOnceAndExtraReleasesAreIgnored) {
    test::run(WakelockManager::acquire());
    test::run(WakelockManager::release());
    // The count must stop at zero. If it fell to -1, the next acquire would only bring it back to
    // 0 and the lock would stay off.
    test::run(WakelockManager::release());
    EXPECT_EQ(lock->calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(WakelockManager::holders(), 0);
    // The next holder turns it on again.
    test::run(WakelockManager::acquire());
    EXPECT_EQ(lock->calls, (std::vector<bool>{true, false, true}));
}

TEST_F(WakelockManagerTest, OverlappingCallsCountWhileThePlatformAnswerIsOutstanding) {
    lock->holdAnswers = true;
    auto first = test::launch(WakelockManager::acquire());
    auto second = test::launch(WakelockManager::acquire());
    // Both calls are counted before the platform has answered, so the second sees a holder already
    // and makes no switch of its own.
    EXPECT_EQ(WakelockManager::holders(), 2);
    EXPECT_TRUE(second->done); // nothing to wait for: already on its way
    EXPECT_FALSE(first->done);
    lock->answerAll();
    EXPECT_TRUE(first->done);
    EXPECT_EQ(lock->calls, std::vector<bool>{true});
}

TEST_F(WakelockManagerTest, APlatformFailureReachesTheCallerAfterTheCountChanged) {
    lock->failNext = true;
    EXPECT_THROW(test::run(WakelockManager::acquire()), Error);
    // The failed acquire still counts as a holder, so it has to be matched by a release.
    EXPECT_EQ(WakelockManager::holders(), 1);
}

TEST_F(WakelockManagerTest, TheFollowDisplayInsideASessionDoesNotEndTheLock) {
    state::Container container;
    test::run(WakelockManager::acquire()); // session starts
    {
        auto watching = container.listen(followWakelockProvider, [](const std::monostate&) {});
        // The provider's acquire is not assumed to happen within listen, hence the wait.
        ASSERT_TRUE(test::waitUntil([] { return WakelockManager::holders() == 2; }));
    } // follow display closed: the provider goes when its watcher does
    ASSERT_TRUE(test::waitUntil([] { return WakelockManager::holders() == 1; }));
    // Going from 2 holders to 1 does not reach the platform.
    EXPECT_EQ(lock->calls, std::vector<bool>{true});
    test::run(WakelockManager::release()); // session stops
    EXPECT_EQ(lock->calls, (std::vector<bool>{true, false}));
}

TEST_F(WakelockManagerTest, TheFollowDisplayAloneHoldsTheLockWhileShown) {
    state::Container container;
    // Held by pointer so that the subscription can be ended in mid-test while the container lives
    // on.
    auto watching = std::make_unique<state::Subscription>(
        container.listen(followWakelockProvider, [](const std::monostate&) {}));
    ASSERT_TRUE(test::waitUntil([this] { return lock->calls.size() == 1; }));
    watching.reset();
    // The count goes 0, 1, 0 here, so closing the display does switch the lock off.
    ASSERT_TRUE(test::waitUntil([this] { return lock->calls.size() == 2; }));
    EXPECT_EQ(lock->calls, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace qv
