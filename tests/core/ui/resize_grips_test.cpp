/*
 * Feeds the resize grips and the column built on one with synthetic mouse events and checks what
 * reaches their callbacks. The events go straight to the widget, so a handler has finished before
 * the next line runs; only the modal dialog case shows a window and turns the event loop. The grip
 * cases look at raw deltas and the number of commits, the column cases at the heights and the
 * stored ratio that come out of them. In between, clampSize is checked alone, with bounds that
 * cross.
 */
#include "core/ui/column_split_grip.h"
#include "core/ui/resizable_column.h"
#include "core/ui/size_math.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <cmath>
#include <gtest/gtest.h>

namespace qv::ui {
namespace {

// The position is local to the widget. The held buttons are those after the event: a release
// passes none, and a move during a drag names no button but still holds the left one.
void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Both callbacks capture this, so a probe must stay in place and outlive its grip; the tests
// declare it first.
struct Probe {
    std::vector<double> moves;
    int commits = 0;
    HorizontalResizeGrip::Options options() {
        return {[this](double d) { moves.push_back(d); }, [this] { ++commits; }};
    }
};

TEST(HorizontalResizeGrip, ReportsVerticalDeltasAndCommitsOncePerDrag) {
    Probe probe;
    HorizontalResizeGrip grip(probe.options());
    grip.resize(300, 8);
    EXPECT_EQ(grip.height(), 8);
    sendMouse(&grip, QEvent::MouseButtonPress, {50, 4}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&grip, QEvent::MouseMove, {80, 10}, Qt::NoButton, Qt::LeftButton);
    sendMouse(&grip, QEvent::MouseMove, {20, 1}, Qt::NoButton, Qt::LeftButton);
    sendMouse(&grip, QEvent::MouseButtonRelease, {20, 1}, Qt::LeftButton, Qt::NoButton);
    // Each delta counts from the event before, not from the press: y goes 4, 10, 1, which gives 6
    // and then -9.
    EXPECT_EQ(probe.moves, (std::vector<double>{6, -9})) << "only the vertical movement";
    EXPECT_EQ(probe.commits, 1);
}

TEST(HorizontalResizeGrip, PressWithoutMovementCommitsOnceAndNeverResizes) {
    Probe probe;
    HorizontalResizeGrip grip(probe.options());
    grip.resize(300, 8);
    sendMouse(&grip, QEvent::MouseButtonPress, {50, 4}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&grip, QEvent::MouseButtonRelease, {50, 4}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(probe.moves.empty());
    EXPECT_EQ(probe.commits, 1);
}

TEST(HorizontalResizeGrip, AMoveWithoutTheButtonEndsTheDrag) {
    Probe probe;
    HorizontalResizeGrip grip(probe.options());
    grip.resize(300, 8);
    sendMouse(&grip, QEvent::MouseButtonPress, {50, 4}, Qt::LeftButton, Qt::LeftButton);
    // No button is held here, so the first move ends the drag with the commit and its 5 pixels go
    // unreported. The second move and the late release must add nothing.
    sendMouse(&grip, QEvent::MouseMove, {50, 9}, Qt::NoButton, Qt::NoButton);
    sendMouse(&grip, QEvent::MouseMove, {50, 19}, Qt::NoButton, Qt::NoButton);
    sendMouse(&grip, QEvent::MouseButtonRelease, {50, 19}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(probe.moves.empty());
    EXPECT_EQ(probe.commits, 1);
}

TEST(ColumnSplitGrip, ADragInterruptedByAModalDialogCommitsOnce) {
    QWidget window;
    window.resize(400, 300);
    int commits = 0;
    std::vector<double> moves;
    auto* grip =
        new ColumnSplitGrip({[&](double dx) { moves.push_back(dx); }, [&] { ++commits; }}, &window);
    grip->setGeometry(100, 0, 8, 300);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    sendMouse(grip, QEvent::MouseButtonPress, {4, 50}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(grip, QEvent::MouseMove, {14, 50}, Qt::NoButton, Qt::LeftButton);

    QDialog dialog(&window);
    dialog.setWindowModality(Qt::WindowModal);
    // open() returns at once, where exec() would wait in a loop of its own, so the test can go on
    // while the dialog blocks the window.
    dialog.open();
    QApplication::processEvents();
    EXPECT_EQ(commits, 1) << "the modal ends the drag";
    EXPECT_FALSE(grip->dragging());
    // The release arrives later, or a stray move: nothing more.
    sendMouse(grip, QEvent::MouseMove, {30, 50}, Qt::NoButton, Qt::LeftButton);
    sendMouse(grip, QEvent::MouseButtonRelease, {30, 50}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(commits, 1);
    // Only the move before the dialog counts, from x 4 to 14.
    EXPECT_EQ(moves, (std::vector<double>{10}));
}

TEST(SizeMath, CrossedBoundsGiveTheMiddleAndNothingNegative) {
    EXPECT_EQ(clampSize(50, 100, 600), 100);
    EXPECT_EQ(clampSize(700, 100, 600), 600);
    // The bounds cross here, so the value no longer matters: the middle of 100 and 50 is 75. For
    // 100 and -120 the middle is -10, which is raised to 0.
    EXPECT_EQ(clampSize(20, 100, 50), 75);
    EXPECT_EQ(clampSize(20, 100, -120), 0);
    // NaN fails every comparison, so a clamp made of comparisons alone would let it through.
    EXPECT_EQ(clampSize(std::nan(""), 100, 600), 100);
}

class ResizableColumnTest : public ::testing::Test {
protected:
    ResizableColumnTest() {
        column = std::make_unique<ResizableColumn>(ResizableColumn::Options{
            top, bottom, 0.5, [this](double r) { committed.push_back(r); }});
        // The grip takes 8 of the 708 pixels, which leaves 700 to share: at ratio 0.5 each part
        // gets 350.
        column->resize(300, 708);
    }
    // Takes steps, not positions, and adds them up from y 4. An empty list gives a press and
    // release on the spot.
    void drag(std::initializer_list<double> dys) {
        QWidget* grip = column->grip();
        double y = 4;
        sendMouse(grip, QEvent::MouseButtonPress, {50, y}, Qt::LeftButton, Qt::LeftButton);
        for (double dy : dys) {
            y += dy;
            sendMouse(grip, QEvent::MouseMove, {50, y}, Qt::NoButton, Qt::LeftButton);
        }
        sendMouse(grip, QEvent::MouseButtonRelease, {50, y}, Qt::LeftButton, Qt::NoButton);
    }
    QWidget* top = new QWidget;
    QWidget* bottom = new QWidget;
    std::unique_ptr<ResizableColumn> column;
    std::vector<double> committed;
};

TEST_F(ResizableColumnTest, StoredRatiosStopAtTheHundredPixelFloors) {
    // 0.05 of 700 is 35, raised to the floor of 100; 0.95 would be 665, cut to 600 so that the
    // bottom keeps its 100.
    column->setRatio(0.05);
    EXPECT_EQ(top->height(), 100);
    EXPECT_EQ(bottom->height(), 600);
    column->setRatio(0.95);
    EXPECT_EQ(top->height(), 600);
    EXPECT_EQ(bottom->height(), 100);
    EXPECT_EQ(bottom->y(), 608);
    column->resize(300, 150);
    EXPECT_GE(top->height(), 0);
    EXPECT_GE(bottom->height(), 0) << "too small for both floors: never a negative size";
}

TEST_F(ResizableColumnTest, DraggingStopsAtTwentyAndEightyPercentAndCommitsOnce) {
    // From 350, moving up by 500 would end at -150; the drag stops at 140, which is 0.2 of 700.
    // The next drag starts there and stops at 560.
    drag({-200, -300});
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_DOUBLE_EQ(committed[0], 0.2);
    EXPECT_EQ(top->height(), 140);
    drag({900});
    ASSERT_EQ(committed.size(), 2u);
    EXPECT_DOUBLE_EQ(committed[1], 0.8);
    drag({});
    EXPECT_EQ(committed.size(), 2u) << "a press without movement commits nothing";
}

} // namespace
} // namespace qv::ui
