/*
 * Checks the limit that an allocation budget puts on SQLite's heap. A budget takes effect through
 * a scope object, for the thread that created it and as long as it lives. The tests call SQLite's
 * allocator directly and compare refusals with the used and peak figures.
 */
#include "platform/db/untrusted_sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace qv::db {
namespace {

constexpr qint64 kMiB = 1024 * 1024;

TEST(AllocationBudget, IsInPlaceBeforeSqliteStarts) {
    EXPECT_TRUE(allocationBudgetsActive());
}

TEST(AllocationBudget, RefusesWhatPassesItsLimitOnlyInsideAScope) {
    AllocationBudget budget(2 * kMiB);
    {
        const AllocationBudget::Scope scope(budget);
        void* small = sqlite3_malloc64(kMiB);
        ASSERT_NE(small, nullptr);
        EXPECT_GE(budget.used(), kMiB);
        EXPECT_EQ(sqlite3_malloc64(kMiB + kMiB / 2), nullptr) << "1.5 MiB more passes 2 MiB";
        // A failed realloc leaves the old block valid, so it is still charged and must still be
        // freed.
        void* grown = sqlite3_realloc64(small, 3 * kMiB);
        EXPECT_EQ(grown, nullptr);
        sqlite3_free(small);
        EXPECT_EQ(budget.used(), 0);
        EXPECT_GE(budget.peak(), kMiB);
        // Refused requests do not count towards the peak: it stays near the 1 MiB really held.
        EXPECT_LT(budget.peak(), 2 * kMiB);
    }
    void* outside = sqlite3_malloc64(8 * kMiB);
    EXPECT_NE(outside, nullptr) << "no scope, no budget";
    sqlite3_free(outside);
}

TEST(AllocationBudget, OtherThreadsKeepTheWholeHeap) {
    AllocationBudget budget(kMiB);
    const AllocationBudget::Scope scope(budget);
    EXPECT_EQ(sqlite3_malloc64(4 * kMiB), nullptr);
    bool allocated = false;
    std::thread other([&] {
        // The program's own databases run on their worker thread.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        // The blob of 4,000,000 bytes is well above the 1 MiB budget of the test's thread.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE t(x); INSERT INTO t VALUES (zeroblob(4000000)); "
                               "SELECT length(x) FROM t",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        void* p = sqlite3_malloc64(4 * kMiB);
        allocated = p != nullptr;
        sqlite3_free(p);
    });
    other.join();
    EXPECT_TRUE(allocated);
    // Neither the refused request nor the other thread's allocations were charged.
    EXPECT_EQ(budget.used(), 0);
}

TEST(AllocationBudget, ANestedScopeChargesItsOwnBudget) {
    AllocationBudget outer(8 * kMiB), inner(kMiB);
    const AllocationBudget::Scope a(outer);
    {
        const AllocationBudget::Scope b(inner);
        // The outer budget of 8 MiB would have allowed this; the inner 1 MiB decides. Once the
        // inner scope ends, the same request succeeds and is charged to the outer budget.
        EXPECT_EQ(sqlite3_malloc64(2 * kMiB), nullptr);
    }
    void* p = sqlite3_malloc64(2 * kMiB);
    EXPECT_NE(p, nullptr);
    EXPECT_GE(outer.used(), 2 * kMiB);
    sqlite3_free(p);
}

} // namespace
} // namespace qv::db
