/*
 * Checks that copies of an AppendOnlyList share their items for as long as they can and still
 * behave as separate values. A type that counts its copies shows when items are really copied, and
 * sharesItemsWith() shows whether two lists use the same storage. Each test takes a copy, changes
 * one side and then looks at both, because an append must never show in a list that did not make
 * it.
 */
#include "base/containers/append_only_list.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Counts its copies, to tell sharing from copying.
struct Counted {
    // Shared by all instances, so a test has to set it to zero after building its list and before
    // the step it measures.
    static inline int copies = 0;
    int value = 0;
    explicit Counted(int v) : value(v) {}
    Counted(const Counted& other) : value(other.value) { ++copies; }
    // Moves are not counted, and being noexcept they let standard containers move items when they
    // grow instead of copying them.
    Counted(Counted&&) noexcept = default;
    Counted& operator=(const Counted& other) {
        value = other.value;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&&) noexcept = default;
    bool operator==(const Counted&) const = default;
};

// Builds a list with the values 0 to n - 1, so the last value is always one less than the size.
AppendOnlyList<Counted> counted(int n) {
    AppendOnlyList<Counted> list;
    for (int i = 0; i < n; ++i)
        list.append(Counted(i));
    return list;
}

TEST(AppendOnlyListTest, AppendingToACopyThatSeesEveryItemCopiesNone) {
    const AppendOnlyList<Counted> before = counted(1000);
    Counted::copies = 0;
    AppendOnlyList<Counted> after = before;
    after.append(Counted(1000));
    EXPECT_EQ(Counted::copies, 0);
    EXPECT_EQ(before.size(), 1000);
    EXPECT_EQ(after.size(), 1001);
    // The thousand items carry the values 0 to 999, so the appended 1000 sits at index 1000.
    EXPECT_EQ(after.last().value, 1000);
    EXPECT_TRUE(after.sharesItemsWith(before));
    EXPECT_NE(after, before);
}

TEST(AppendOnlyListTest, CopiesThatGrowApartKeepTheirOwnItems) {
    const AppendOnlyList<QString> base{"a", "b"};
    AppendOnlyList<QString> left = base;
    AppendOnlyList<QString> right = base;
    left.append("from the left");
    // The left list has already taken the place after "b". The right one still counts two items,
    // so it needs storage of its own for its third.
    right.append("from the right");
    EXPECT_EQ(base, (QStringList{"a", "b"}));
    EXPECT_EQ(left, (QStringList{"a", "b", "from the left"}));
    EXPECT_EQ(right, (QStringList{"a", "b", "from the right"}));
    EXPECT_TRUE(left.sharesItemsWith(base));
    EXPECT_FALSE(right.sharesItemsWith(base)) << "the items past its count were not its own";

    AppendOnlyList<QString> cleared = left;
    // Clearing a copy must not touch the shared items: the list it was copied from still has all
    // three afterwards.
    cleared.clear();
    cleared.append("again");
    EXPECT_EQ(cleared, QStringList{"again"});
    EXPECT_EQ(left, (QStringList{"a", "b", "from the left"}));
}

TEST(AppendOnlyListTest, ListsOfEqualItemsAreEqualWhereverTheyAreKept) {
    const AppendOnlyList<QString> a{"grace", "peace"};
    const AppendOnlyList<QString> b(QStringList{"grace", "peace"});
    EXPECT_EQ(a, b);
    // Equality goes by the items, so two lists built separately are equal without sharing
    // anything.
    EXPECT_FALSE(a.sharesItemsWith(b));
    EXPECT_NE(a, (AppendOnlyList<QString>{"grace", "mercy"}));
    EXPECT_EQ(AppendOnlyList<QString>(), AppendOnlyList<QString>());
    EXPECT_EQ(b.toList(), (QStringList{"grace", "peace"}));
}

TEST(AppendOnlyListTest, AListMovedFromIsEmptyAndGrowsAgain) {
    AppendOnlyList<QString> from{"grace", "peace"};
    const AppendOnlyList<QString> to = std::move(from);
    EXPECT_EQ(to, (QStringList{"grace", "peace"}));
    EXPECT_TRUE(from.isEmpty()); // NOLINT(bugprone-use-after-move): what a move leaves
    from.append("mercy");
    EXPECT_EQ(from, QStringList{"mercy"});
    EXPECT_EQ(to, (QStringList{"grace", "peace"}));
}

// A reader walking one copy is not upset by another copy appending to the
// very items it walks.
TEST(AppendOnlyListTest, ItemsAndIteratorsOutliveAppendsOfOtherCopies) {
    const AppendOnlyList<QString> reading{"first", "second"};
    AppendOnlyList<QString> writing = reading;
    // The address is kept to show that the item itself stays in place, not just that its text is
    // unchanged.
    const QString* first = &reading.first();
    QStringList seen;
    for (const QString& line : reading) {
        // Enough appends to force the storage to grow many times while the outer loop is still
        // walking the other copy.
        for (int i = 0; i < 5000; ++i)
            writing.append(QString::number(i));
        seen << line;
    }
    EXPECT_EQ(seen, (QStringList{"first", "second"}));
    EXPECT_EQ(&reading.first(), first);
    // Two passes of 5,000 appends on top of the first two items make 10,002, and the last index
    // holds the final text of the second pass.
    EXPECT_EQ(writing.size(), 10002);
    EXPECT_EQ(writing[10001], "4999");
}

} // namespace
} // namespace qv::test
