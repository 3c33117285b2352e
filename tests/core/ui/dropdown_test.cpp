/*
 * Checks a dropdown from its sizing rules up to its behaviour in a real window. Two free functions
 * give the list height and the first scroll offset, and the tests with a window confirm that the
 * opened popover uses the same figures. The fixture builds a dropdown inside its window and
 * records each reported value, so a test opens the popover, taps a row or clicks elsewhere, then
 * reads the record and whether the popover is still showing.
 */
#include "core/ui/quorvantis_dropdown.h"
#include "ui_test_util.h"

#include <QApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qv::ui;

namespace {

std::vector<DropdownItem> numbered(int n) {
    std::vector<DropdownItem> items;
    for (int i = 0; i < n; ++i)
        items.push_back({QVariant(i), QStringLiteral("Entry %1").arg(i)});
    return items;
}

TEST(DropdownRulesTest, ListHeightAndInitialScroll) {
    // A row takes 40 px, so 3 entries need 120. Twelve would need 480 and are held at 320.
    EXPECT_EQ(dropdownListHeight(3), 120);
    EXPECT_EQ(dropdownListHeight(12), 320);
    // The selected row is centred in the 320 px list: row top minus 140, kept between 0 and the
    // content height minus 320. Index 6 of 12 gives 240 - 140 = 100. Index 9 wants 220 but the end
    // is 480 - 320 = 160. Lists that fit, and index -1 for no selection, stay at 0.
    struct Case {
        int entries, selected;
        double scroll;
    } cases[] = {
        {12, 9, 160}, // wanted 220 clamps to the end
        {12, 6, 100}, {12, 0, 0}, {12, 1, 0}, {12, -1, 0}, {8, 7, 0}, {3, 2, 0}, {20, 10, 260},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dropdownInitialScroll(c.entries, c.selected), c.scroll)
            << c.entries << " entries, index " << c.selected;
}

class DropdownTest : public ::testing::Test {
protected:
    QWidget window;
    std::vector<QVariant> changes;
    // The window owns the dropdown, so a test need not delete it. Its callback appends to changes,
    // where an empty vector means nothing was reported.
    QuorvantisDropdown* make(std::vector<DropdownItem> items, QVariant value) {
        auto* d = new QuorvantisDropdown(
            std::move(items), std::move(value), [this](const QVariant& v) { changes.push_back(v); },
            &window);
        d->setGeometry(20, 20, 240, 40);
        window.resize(400, 800);
        window.show();
        return d;
    }
};

TEST_F(DropdownTest, OpensScrolledToTheSelectedEntry) {
    for (auto [index, scroll] : {std::pair{9, 160}, std::pair{6, 100}}) {
        auto* d = make(numbered(12), QVariant(index));
        qv::test::click(d, QPointF(50, 20));
        ASSERT_TRUE(d->isPopoverShowing());
        QApplication::processEvents();
        EXPECT_EQ(d->popover()->scrollOffset(), scroll);
        // The list takes the button's left edge and width and starts 4 px below its bottom edge:
        // 20 + 40 + 4 = 64.
        EXPECT_EQ(d->popover()->listGeometry(), QRect(20, 64, 240, 320));
        d->toggle();
        EXPECT_FALSE(d->isPopoverShowing());
        // Removed before the next round, which places another dropdown at the same spot in the
        // same window.
        delete d;
    }
    EXPECT_TRUE(changes.empty());
}

TEST_F(DropdownTest, SelectingCallsOnChangedAndCloses) {
    auto* d = make(numbered(5), QVariant(1));
    d->toggle();
    d->popover()->tapRow(3);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], QVariant(3));
    EXPECT_FALSE(d->isPopoverShowing());
}

TEST_F(DropdownTest, RowWithoutValueKeepsThePopoverOpen) {
    std::vector<DropdownItem> items = numbered(3);
    // An invalid QVariant marks a row that cannot be chosen. Inserted at the front, it becomes row
    // 0 and moves the entries down by one.
    items.insert(items.begin(), DropdownItem{QVariant(), QStringLiteral("Header")});
    auto* d = make(items, QVariant(0));
    d->toggle();
    d->popover()->tapRow(0);
    EXPECT_TRUE(d->isPopoverShowing());
    EXPECT_TRUE(changes.empty());
}

TEST_F(DropdownTest, TapOutsideClosesWithoutChange) {
    auto* d = make(numbered(5), QVariant(1));
    d->toggle();
    DropdownPopover* pop = d->popover();
    // The popover spans the whole window and so receives this click itself. The point is far
    // outside the list, which ends at x 260 and y 264.
    qv::test::click(pop, QPointF(380, 780));
    QApplication::processEvents();
    EXPECT_FALSE(d->isPopoverShowing());
    EXPECT_TRUE(changes.empty());
}

TEST_F(DropdownTest, SelectedDisplayRules) {
    auto* d = make(numbered(3), QVariant(2));
    EXPECT_EQ(d->selectedDisplay(), QStringLiteral("Entry 2"));
    d->setValue(QVariant(42));
    EXPECT_EQ(d->selectedDisplay(), QStringLiteral("Entry 0")); // first entry's child
    // A builder's strings are matched to the entries by position, and the fallback to the first
    // entry no longer applies: value 1 is at index 1 and shows B, while value 2 is at index 2,
    // past the end.
    d->setSelectedItemBuilder([] { return std::vector<QString>{"A", "B"}; });
    EXPECT_EQ(d->selectedDisplay(), QString()); // no match: nothing
    d->setValue(QVariant(1));
    EXPECT_EQ(d->selectedDisplay(), QStringLiteral("B"));
    d->setValue(QVariant(2));
    EXPECT_EQ(d->selectedDisplay(), QString()); // beyond the built list
}

} // namespace

namespace {

TEST_F(DropdownTest, ListFollowsTheButtonWhenTheWindowResizes) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* d = new QuorvantisDropdown(numbered(3), QVariant(0), [](const QVariant&) {});
    layout->addWidget(d);
    layout->addStretch(1);
    window.resize(300, 600);
    window.show();
    QApplication::processEvents();
    d->toggle();
    EXPECT_EQ(d->popover()->listGeometry().width(), d->width());
    window.resize(500, 600);
    QApplication::processEvents();
    // The window's 500 less the layout's margins of 10 on both sides. The open list has to take
    // the new width without being toggled again.
    EXPECT_EQ(d->width(), 480);
    EXPECT_EQ(d->popover()->listGeometry().width(), 480);
    EXPECT_EQ(d->popover()->listGeometry().height(), 120);
    EXPECT_EQ(d->popover()->size(), QSize(500, 600));
}

} // namespace
