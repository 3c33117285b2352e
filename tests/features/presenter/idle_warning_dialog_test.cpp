/*
 * Runs the idle warning's countdown on a fake clock and counts which of its two callbacks fire.
 * The dialog can end by its continue button, its stop button, the countdown or a quiet close, and
 * the tests check that at most one answer is given and nothing follows it.
 */
#include "features/presenter/idle_warning_dialog.h"

#include "core/ui/app_colors.h"
#include "support/fake_time_source.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>

namespace qv::presenter {
namespace {

struct Calls {
    int stops = 0;
    int continues = 0;
};

// 59 and 120 sit on either side of a full minute: the minutes appear only once they are complete.
TEST(IdleWarningTime, MinutesAndSecondsWithTwoDigits) {
    EXPECT_EQ(IdleWarningDialog::formatTime(120), "02:00");
    EXPECT_EQ(IdleWarningDialog::formatTime(59), "00:59");
    EXPECT_EQ(IdleWarningDialog::formatTime(1), "00:01");
    EXPECT_EQ(IdleWarningDialog::formatTime(31), "00:31");
}

TEST(IdleWarningDialogTest, UntouchedItStopsOnceAfter120TicksAndTurnsRedAtThirty) {
    qv::test::FakeTimeSource time;
    Calls calls;
    // The callbacks have the same shape and differ only by position: continue first, stop second.
    // The dialog is on the heap because it deletes itself on close.
    auto* dialog = new IdleWarningDialog([&] { ++calls.continues; }, [&] { ++calls.stops; });
    QPointer<IdleWarningDialog> alive(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    EXPECT_EQ(dialog->timeLabel()->text(), "02:00");
    // 89 ticks leave 31 seconds, the last one in the calm colour. The next tick reaches 30 and
    // turns the text red.
    time.advance(89 * 1000);
    EXPECT_EQ(dialog->timeLabel()->text(), "00:31");
    EXPECT_EQ(IdleWarningDialog::timeColor(dialog->remaining()),
              ui::accentText(ui::AppColors::sky500));
    time.advance(1000);
    EXPECT_EQ(dialog->timeLabel()->text(), "00:30");
    EXPECT_EQ(IdleWarningDialog::timeColor(dialog->remaining()),
              ui::accentText(ui::AppColors::red500));
    time.advance(29 * 1000);
    EXPECT_EQ(dialog->timeLabel()->text(), "00:01");
    EXPECT_EQ(calls.stops, 0);
    time.advance(1000);
    EXPECT_EQ(calls.stops, 1) << "the 120th tick stops";
    // Deletion on close is only posted, so it is delivered by hand here before the pointer is
    // checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "and closes the dialog";
    time.advance(10 * 1000);
    EXPECT_EQ(calls.stops, 1);
    EXPECT_EQ(calls.continues, 0);
}

TEST(IdleWarningDialogTest, ButtonsCloseFirstAndEscapeOrCloseDoNothing) {
    qv::test::FakeTimeSource time;
    Calls calls;
    IdleWarningDialog dialog([&] { ++calls.continues; }, [&] { ++calls.stops; });
    dialog.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible()) << "only its buttons close it";
    dialog.pressContinue();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(calls.continues, 1);
    dialog.pressStop();
    // 200 seconds is well past the countdown of 120, so a timer still running would have called
    // stop.
    time.advance(200 * 1000);
    EXPECT_EQ(calls.stops, 0) << "closed: neither a button nor the timer acts again";
}

TEST(IdleWarningDialogTest, ClosingQuietlyAnswersNothing) {
    qv::test::FakeTimeSource time;
    Calls calls;
    IdleWarningDialog dialog([&] { ++calls.continues; }, [&] { ++calls.stops; });
    dialog.show();
    dialog.closeQuietly();
    time.advance(200 * 1000);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(calls.continues + calls.stops, 0);
}

} // namespace
} // namespace qv::presenter
