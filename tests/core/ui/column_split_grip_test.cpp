/*
 * Drives a column-resizing grip with hand-built mouse, enter and leave events, then checks the
 * callbacks it makes and the pixels it paints. A probe supplies the callbacks and records the
 * steps and commits they report. The drag tests press, perhaps move, and end with a release or a
 * lost grab before they read the probe. The drawing tests render the grip on a transparent image
 * and sample single pixels, idle and hovered.
 */
#include "core/ui/app_colors.h"
#include "core/ui/column_split_grip.h"
#include "support/look_scope.h"
#include "ui_test_util.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace qv::ui {
namespace {

struct GripProbe {
    std::vector<double> moves;
    int commits = 0;
    ColumnSplitGrip::Options options(bool lineStyle) {
        // The callbacks capture this, so the probe must outlive the grip and must not be copied or
        // moved once they are handed out.
        return {[this](double dx) { moves.push_back(dx); }, [this] { ++commits; }, lineStyle};
    }
};

// The grip's own paint, without the window background a top-level gets.
QImage paint(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32);
    // A new image holds undefined pixels. Cleared first, whatever the grip leaves undrawn reads as
    // alpha 0.
    img.fill(Qt::transparent);
    w->render(&img, {}, {}, QWidget::DrawChildren);
    return img;
}

void send(QWidget* w, QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons held) {
    const QPointF pos(x, 50);
    // button is the one that changed and held are those down after the event, so a move passes
    // NoButton and a release passes nothing held.
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST(ColumnSplitGrip, ReportsEachMoveAndCommitsOnceAtRelease) {
    GripProbe probe;
    ColumnSplitGrip grip(probe.options(false));
    grip.resize(8, 200);
    send(&grip, QEvent::MouseButtonPress, 4, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(grip.dragging());
    send(&grip, QEvent::MouseMove, 10, Qt::NoButton, Qt::LeftButton);
    send(&grip, QEvent::MouseMove, 7, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(probe.commits, 0);
    send(&grip, QEvent::MouseButtonRelease, 7, Qt::LeftButton, Qt::NoButton);
    // Each value is the step since the previous event, not the distance from the press: 4 to 10
    // gives 6, then 10 to 7 gives -3.
    EXPECT_EQ(probe.moves, (std::vector<double>{6, -3}));
    EXPECT_EQ(probe.commits, 1);
    EXPECT_FALSE(grip.dragging());
}

TEST(ColumnSplitGrip, PressAndReleaseWithoutMovementCommitsOnceAndNeverResizes) {
    GripProbe probe;
    ColumnSplitGrip grip(probe.options(false));
    grip.resize(8, 200);
    send(&grip, QEvent::MouseButtonPress, 4, Qt::LeftButton, Qt::LeftButton);
    send(&grip, QEvent::MouseButtonRelease, 4, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(probe.moves.empty());
    EXPECT_EQ(probe.commits, 1);
}

TEST(ColumnSplitGrip, CancelledDragStillCommitsOnce) {
    GripProbe probe;
    QWidget parent;
    // The parent owns the grip, and the probe is declared before the parent so that it is
    // destroyed after both.
    auto* grip = new ColumnSplitGrip(probe.options(false), &parent);
    parent.resize(100, 200);
    parent.show();
    send(grip, QEvent::MouseButtonPress, 4, Qt::LeftButton, Qt::LeftButton);
    send(grip, QEvent::MouseMove, 9, Qt::NoButton, Qt::LeftButton);
    // Losing the grab ends the drag without a release. The hide that follows finds no drag left,
    // so the count must stay at 1.
    QEvent lost(QEvent::UngrabMouse);
    QCoreApplication::sendEvent(grip, &lost);
    EXPECT_EQ(probe.commits, 1);
    grip->hide();
    EXPECT_EQ(probe.commits, 1);
    EXPECT_FALSE(grip->dragging());
}

TEST(ColumnSplitGrip, HandleStyleDrawsIdleBarAndActiveBarWhileHovered) {
    for (const bool dark : {true, false}) {
        test::LookScope look(dark);
        GripProbe probe;
        ColumnSplitGrip grip(probe.options(false));
        grip.resize(8, 200);
        // In a height of 200 the centred bar covers about 79 to 121: row 100 lies on it and row 20
        // above it.
        EXPECT_EQ(paint(&grip).pixelColor(4, 100),
                  QColor::fromRgba(dark ? AppColors::slate700 : AppColors::slate200));
        EXPECT_EQ(paint(&grip).pixelColor(4, 20).alpha(), 0) << "the bar is 42 px tall, centred";
        QEnterEvent enter(QPointF(4, 100), QPointF(4, 100), QPointF(4, 100));
        QCoreApplication::sendEvent(&grip, &enter);
        EXPECT_EQ(paint(&grip).pixelColor(4, 100), QColor::fromRgba(AppColors::sky500));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&grip, &leave);
        EXPECT_FALSE(grip.active());
    }
}

TEST(ColumnSplitGrip, LineStyleShowsOnlyTheLineUntilHovered) {
    test::LookScope light(false);
    GripProbe probe;
    ColumnSplitGrip grip(probe.options(true));
    grip.resize(8, 200);
    const QImage idle = paint(&grip);
    EXPECT_EQ(idle.pixelColor(4, 100), QColor::fromRgba(AppColors::slate200));
    EXPECT_EQ(idle.pixelColor(4, 5), QColor::fromRgba(AppColors::slate200)) << "full height";
    EXPECT_EQ(idle.pixelColor(3, 100).alpha(), 0) << "no bar while idle";
    QEnterEvent enter(QPointF(4, 100), QPointF(4, 100), QPointF(4, 100));
    QCoreApplication::sendEvent(&grip, &enter);
    const QImage hovered = paint(&grip);
    // The line covers column 4 but not 3, so column 3 tells the wider hover bar from the line.
    // Near the top, at row 5, the line still shows in its idle colour.
    EXPECT_EQ(hovered.pixelColor(3, 100), QColor::fromRgba(AppColors::sky500));
    EXPECT_EQ(hovered.pixelColor(4, 5), QColor::fromRgba(AppColors::slate200));
    EXPECT_EQ(grip.width(), ColumnSplitGrip::kWidth);
    EXPECT_EQ(grip.cursor().shape(), Qt::SplitHCursor);
}

} // namespace
} // namespace qv::ui
