#include "support/test_util.h"

#include <QTimer>
#include <deque>
#include <gtest/gtest.h>
#include <optional>

// A check that takes the item it waits for says yes once; waitUntil returns on
// that yes rather than asking again and finding the queue empty.
TEST(WaitUntil, ReturnsOnTheCheckThatTookWhatItWaitedFor) {
    std::deque<int> queue;
    QTimer::singleShot(0, [&] { queue.push_back(7); });
    std::optional<int> taken;
    const auto take = [&] {
        if (queue.empty())
            return false;
        taken = queue.front();
        queue.pop_front();
        return true;
    };
    EXPECT_TRUE(qv::test::waitUntil(take, 2000));
    EXPECT_EQ(taken, 7);
}
