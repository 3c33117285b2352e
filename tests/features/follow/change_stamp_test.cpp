/*
 * Checks how changes made on several devices are put in order. A stamp is a counter with a device
 * name: ChangeClock hands out stamps and is raised by those it witnesses, while ChangeOrder keeps
 * the device's own last change beside the newest one seen. The reading of a stamp from JSON has
 * three outcomes: a value, nothing, or a FormatError.
 */
#include "features/follow/change_stamp.h"

#include "base/errors.h"
#include "support/fake_time_source.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using follow::ChangeClock;
using follow::ChangeOrder;
using follow::ChangeStamp;

class ChangeStampTest : public ::testing::Test {
protected:
    ChangeStampTest() { setTimeSource(&time); }
    // This body runs before the member is destroyed, so the global source is replaced while the
    // old one still exists.
    ~ChangeStampTest() override { setTimeSource(nullptr); }

    FakeTimeSource time{1'700'000'000'000};
};

TEST_F(ChangeStampTest, AChangeMadeAfterSeeingAnotherOrdersAfterItWhateverTheClocksSay) {
    // B's clock runs ten minutes ahead of A's.
    ChangeClock a(QStringLiteral("a"));
    const ChangeStamp fromB{time.nowMs() + 600'000, QStringLiteral("b")};
    const ChangeStamp before = a.tick();
    EXPECT_LT(before, fromB) << "not seen yet: the wall clock decides";
    a.witness(fromB);
    time.advance(1);
    // The wall clock is still 599,999 ms behind fromB here, so a stamp taken from the time alone
    // would order before it; the witnessed counter has to win.
    const ChangeStamp after = a.tick();
    EXPECT_GT(after, fromB);
    EXPECT_EQ(after.device, "a");
    // Stamps made in the same millisecond still grow.
    EXPECT_GT(a.tick(), after);
    // Seeing an older stamp does not take the clock back.
    a.witness({5, QStringLiteral("c")});
    EXPECT_GT(a.tick().counter, after.counter);
}

TEST_F(ChangeStampTest, EqualCountersAreOrderedByTheDevice) {
    EXPECT_LT((ChangeStamp{7, "a"}), (ChangeStamp{7, "b"}));
    EXPECT_LT((ChangeStamp{6, "b"}), (ChangeStamp{7, "a"}));
    EXPECT_GE((ChangeStamp{7, "a"}), (ChangeStamp{7, "a"}));
}

TEST_F(ChangeStampTest, ADeviceLeadsOnlyWhileItsOwnChangeIsTheNewestItKnows) {
    ChangeOrder order;
    EXPECT_FALSE(order.ownIsNewest()) << "nothing changed here yet";
    EXPECT_FALSE(order.see({0, QStringLiteral("b")})) << "what another device only loaded";
    // Counter 0 stands for no change, so a device that has changed nothing still has a stamp to
    // send, one that see() refuses elsewhere.
    EXPECT_EQ(order.ownStamp(QStringLiteral("a")), (ChangeStamp{0, "a"}));
    order.ownChange({10, QStringLiteral("a")});
    EXPECT_TRUE(order.ownIsNewest());
    EXPECT_FALSE(order.see({9, QStringLiteral("b")})) << "older: not to be applied";
    EXPECT_TRUE(order.ownIsNewest());
    EXPECT_TRUE(order.see({11, QStringLiteral("b")}));
    EXPECT_FALSE(order.ownIsNewest());
    // An equal stamp is accepted, so a repeat of change 11 is applied again; older stamps and
    // counter 0 are refused.
    EXPECT_TRUE(order.see({11, QStringLiteral("b")})) << "the same change again";
    EXPECT_FALSE(order.see({0, QStringLiteral("c")})) << "no change at all";
    // Seeing 11 replaces the newest known stamp but leaves the own one at 10.
    EXPECT_EQ(order.ownStamp(QStringLiteral("a")), (ChangeStamp{10, "a"}));
    order.ownChange({12, QStringLiteral("a")});
    EXPECT_TRUE(order.ownIsNewest());
}

TEST_F(ChangeStampTest, AStampIsReadStrictly) {
    EXPECT_EQ(follow::changeStampOf(Json{{"verse", nullptr}}), std::nullopt) << "none carried";
    EXPECT_EQ(follow::changeStampOf(Json{{"stamp", nullptr}}), std::nullopt);
    const ChangeStamp stamp{1'700'000'000'123, QStringLiteral("dev-1")};
    EXPECT_EQ(follow::changeStampOf(Json{{"stamp", follow::changeStampToJson(stamp)}}), stamp);
    EXPECT_EQ(follow::changeStampToJson(stamp).dump(),
              R"({"counter":1700000000123,"device":"dev-1"})");

    // Each row breaks one rule. 1e17 lies beyond 2^53, about 9.007e15, up to which a double holds
    // each whole number exactly.
    const struct {
        const char* name;
        Json stamp;
    } malformed[] = {
        {"not an object", "1700000000123"},
        {"counter missing", {{"device", "d"}}},
        {"counter as text", {{"counter", "12"}, {"device", "d"}}},
        {"negative counter", {{"counter", -1}, {"device", "d"}}},
        {"fraction", {{"counter", 1.5}, {"device", "d"}}},
        {"beyond exact numbers", {{"counter", 1e17}, {"device", "d"}}},
        {"device missing", {{"counter", 1}}},
        {"device empty", {{"counter", 1}, {"device", ""}}},
        {"device a number", {{"counter", 1}, {"device", 4}}},
        {"device too long", {{"counter", 1}, {"device", std::string(65, 'x')}}},
    };
    for (const auto& c : malformed)
        EXPECT_THROW(follow::changeStampOf(Json{{"stamp", c.stamp}}), FormatError) << c.name;
}

} // namespace
} // namespace qv::test
