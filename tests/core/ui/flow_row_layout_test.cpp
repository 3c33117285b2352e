#include "core/ui/flow_row_layout.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace qv::ui {
namespace {

// A widget that asks for one size.
class Box : public QWidget {
public:
    Box(int width, int height, QWidget* parent) : QWidget(parent), hint_(width, height) {}
    QSize sizeHint() const override { return hint_; }

private:
    QSize hint_;
};

// A header of a lead (40 wide), two actions (60 and 80) and a floating
// widget (70), laid out at a width.
struct Header {
    QWidget bar;
    FlowRowLayout* row = new FlowRowLayout(&bar);
    Box* lead = new Box(40, 30, &bar);
    Box* first = new Box(60, 30, &bar);
    Box* second = new Box(80, 30, &bar);
    Box* floating = new Box(70, 24, &bar);

    Header() {
        row->setSpacing(8);
        bar.setMinimumHeight(43);
        row->addWidget(lead);
        row->addWidget(first);
        row->addWidget(second);
        row->addFloatingWidget(floating);
    }
    void layOut(int width) {
        bar.resize(width, row->heightForWidth(width));
        row->setGeometry(bar.rect());
    }
};

// Showing or hiding the floating widget moves none of the others: it takes a
// line's spare room when there is some, else a line of its own below.
TEST(FlowRowLayoutTest, TheFloatingWidgetMovesNothingElse) {
    struct Case {
        const char* name;
        int width;
        bool ownLine;
    };
    // 40 + 8 + 60 + 8 + 80 = 196; with the floating widget 274.
    for (const Case c :
         {Case{"room after the lead", 300, false}, Case{"no room on the only line", 220, true},
          Case{"room left of the actions on the second line", 160, false}}) {
        SCOPED_TRACE(c.name);
        Header h;
        h.floating->hide();
        h.layOut(c.width);
        const int height = h.bar.height();
        const QRect first = h.first->geometry();
        const QRect second = h.second->geometry();
        h.floating->show();
        h.layOut(c.width);
        EXPECT_EQ(h.first->geometry(), first);
        EXPECT_EQ(h.second->geometry(), second);
        const QRect floating = h.floating->geometry();
        EXPECT_FALSE(floating.intersects(h.lead->geometry()));
        EXPECT_FALSE(floating.intersects(first));
        EXPECT_FALSE(floating.intersects(second));
        EXPECT_TRUE(h.bar.rect().contains(floating));
        if (c.ownLine) {
            EXPECT_GT(h.bar.height(), height);
            EXPECT_GE(floating.top(), std::max(first.bottom(), second.bottom()));
        } else {
            EXPECT_EQ(h.bar.height(), height);
        }
    }
}

} // namespace
} // namespace qv::ui
