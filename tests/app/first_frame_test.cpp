/*
 * Checks that afterFirstFrame holds its callback back until the window has painted and then runs
 * it a single time, by comparing a count of paint events with a count of calls.
 */
#include "app/first_frame.h"
#include "support/test_util.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class PaintCountingWidget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(AfterFirstFrame, RunsOnceRightAfterTheWindowHasDrawnItsFirstFrame) {
    PaintCountingWidget widget;
    widget.resize(200, 100);
    // Forces the native window into being; without it windowHandle() would be null before show().
    widget.winId();
    int calls = 0;
    int paintsWhenCalled = -1;
    qv::app::afterFirstFrame(widget.windowHandle(), [&] {
        ++calls;
        paintsWhenCalled = widget.paints;
    });
    // The condition is never true, so this just runs the loop for its 50 ms.
    qv::test::waitUntil([] { return false; }, 50);
    EXPECT_EQ(calls, 0);

    widget.show();
    ASSERT_TRUE(qv::test::waitUntil([&] { return calls == 1; }));
    EXPECT_GE(paintsWhenCalled, 1);

    // Later frames and exposures do not run it again.
    widget.hide();
    widget.show();
    widget.update();
    ASSERT_TRUE(qv::test::waitUntil([&] { return widget.paints > paintsWhenCalled; }));
    EXPECT_EQ(calls, 1);
}

} // namespace
