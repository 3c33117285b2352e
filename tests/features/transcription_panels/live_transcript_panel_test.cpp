/*
 * Drives a live transcript panel through scripted controller states and checks what it shows,
 * copies and scrolls to. Each test builds the panel, changes the state with script() or
 * addLines(), then lets time pass with settle() before it reads a scroll position, since gliding
 * and the operator's hold both run on timers. Scroll tests tell two kinds of movement apart:
 * setValue() on the bar counts as the program's, while a wheel event or a slider action counts as
 * the operator's and holds back automatic scrolling.
 */
#include "core/ui/flash_icon_action.h"
#include "features/transcription/transcription_timer.h"
#include "features/transcription/widgets/session_control_button.h"
#include "features/transcription/widgets/session_toggles.h"
#include "features/transcription_panels/live_transcript_panel.h"
#include "features/transcription_panels/panel_fixture.h"
#include "features/transcription_panels/transcript_view.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::transcription_panels;

class LiveTranscriptPanelTest : public PanelFixture {
protected:
    // The window is handed over as the parent and owns the panel, so tests never delete it. The
    // 300 pixel height matters to the scroll tests: 40 lines must overflow it to give the bar a
    // range.
    LiveTranscriptPanel* makePanel() {
        auto* panel = new LiveTranscriptPanel(container, false, {}, &window);
        panel->resize(600, 300);
        window.show();
        settle();
        return panel;
    }
    QScrollBar* bar(LiveTranscriptPanel* panel) { return panel->scrollArea()->verticalScrollBar(); }
    // All n lines arrive in one state change, so the panel sees one update and not n. The same
    // change also sets the listening flag, which lets a test stop the session and add lines at
    // once by passing false.
    void addLines(int n, bool listening = true) {
        script([&](auto& s) {
            s.isListening = listening;
            for (int i = 0; i < n; ++i) {
                s.transcriptLines.push_back(
                    QStringLiteral("Line %1 of the sermon").arg(s.transcriptLines.size() + 1));
                s.transcriptLineTimes.push_back(qv::now());
            }
        });
    }
    // One notch upwards: 120 is the angle delta of a standard wheel step, and a positive y scrolls
    // towards the start. It goes to the viewport, where a scroll area receives its wheel events.
    void wheelUp(LiveTranscriptPanel* panel) {
        QWidget* viewport = panel->scrollArea()->viewport();
        QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
};

TEST_F(LiveTranscriptPanelTest, ShowsFinalLinesThenTheInterimTextAndThePlaceholders) {
    auto* panel = makePanel();
    EXPECT_EQ(panel->placeholder(), "Tap Start to begin streaming.");
    script([](auto& s) { s.isListening = true; });
    EXPECT_EQ(panel->placeholder(), "Listening...");

    script([](auto& s) { s.currentPartial = "for god"; });
    EXPECT_EQ(panel->placeholder(), "");
    EXPECT_TRUE(panel->shownLines().isEmpty());
    EXPECT_EQ(panel->shownInterim(), "for god");
    // Interim text alone leaves nothing to copy; the action needs at least one final line.
    EXPECT_FALSE(panel->copyAction()->isEnabledAction());

    script([](auto& s) {
        // The tags must come back from shownLines() unchanged, as text and not as markup.
        s.transcriptLines = {"<b>For God</b> so loved the world"};
        s.transcriptLineTimes = {qv::now()};
        s.currentPartial.clear();
    });
    EXPECT_EQ(panel->shownLines(), QStringList{"<b>For God</b> so loved the world"});
    EXPECT_EQ(panel->shownInterim(), "");
    EXPECT_TRUE(panel->copyAction()->isEnabledAction());

    // A click is a press followed by a release, so both are sent, in that order.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(panel->clearAction(), &press);
    QApplication::sendEvent(panel->clearAction(), &release);
    // Clearing empties the controller's list and not just the view. The session is still
    // listening, so the placeholder is the listening one and not the prompt to start.
    EXPECT_TRUE(txState().transcriptLines.isEmpty());
    EXPECT_TRUE(panel->shownLines().isEmpty());
    EXPECT_EQ(panel->placeholder(), "Listening...");
    EXPECT_FALSE(panel->copyAction()->isEnabledAction());
}

// Late in a long sermon an interim update or a new line costs what it costs
// at the start: the view compares none of the shown lines for it. A list of
// the same texts with one changed is still told apart and redrawn.
TEST_F(LiveTranscriptPanelTest, UpdatesLateInALongSermonCompareNoShownLine) {
    auto* panel = makePanel();
    addLines(2000);
    const TranscriptView* view = panel->scrollArea();
    script([](auto& s) { s.currentPartial = "and now"; });
    EXPECT_EQ(panel->shownInterim(), "and now");
    EXPECT_EQ(view->linesCompared(), 0) << "an interim update";
    addLines(1);
    EXPECT_EQ(panel->shownLines().size(), 2001);
    EXPECT_LE(view->linesCompared(), 2) << "a new line";

    QStringList lookalike;
    // Building each string from its characters gives it a buffer of its own. A plain QString copy
    // would share the original's data, and the two lists could then be told apart or matched by
    // pointer alone.
    for (const QString& line : txState().transcriptLines)
        lookalike << QString(line.constData(), line.size());
    // The changed line sits in the middle of 2001, so the length, the first line and the last line
    // all still agree with what is shown.
    lookalike[1000] = QStringLiteral("A line said differently");
    script([&](auto& s) { s.transcriptLines = lookalike; });
    EXPECT_EQ(panel->shownLines(), lookalike);
}

TEST_F(LiveTranscriptPanelTest, CopiesLinesWithTheirSessionTimes) {
    auto* panel = makePanel();
    const QDateTime first = qv::now();
    // The session starts 15 minutes before the first line, so that line is stamped 0:15:00 and the
    // one 4 seconds later 0:15:04.
    container.notifier(transcription::transcriptionTimerProvider)
        .setRemoteStart(first.addSecs(-15 * 60));
    script([&](auto& s) {
        s.transcriptLines = {"first line", "second line", "third line"};
        // Two times for three lines: the third line has no time and is copied without a bracketed
        // stamp.
        s.transcriptLineTimes = {first, first.addSecs(4)};
        s.currentPartial = "not copied";
    });
    panel->copyTranscript();
    EXPECT_EQ(clipboard->text(), "[0:15:00] first line\n[0:15:04] second line\nthird line\n");
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts()[0]->spec().message, "Transcript copied to clipboard");
    EXPECT_EQ(toasts()[0]->spec().durationMs, 2000);
}

TEST_F(LiveTranscriptPanelTest, SaveToggleShowsAndSetsTheSaveFlag) {
    auto* panel = makePanel();
    EXPECT_FALSE(panel->saveToggle()->value());
    // The tap has to travel through the controller's state and back: first the flag is set there,
    // then the toggle shows it.
    panel->saveToggle()->tap();
    EXPECT_TRUE(txState().saveTranscript);
    EXPECT_TRUE(panel->saveToggle()->value());
    EXPECT_NE(panel->sessionButton(), nullptr);
    EXPECT_NE(panel->micPicker(), nullptr);
}

TEST_F(LiveTranscriptPanelTest, GrowingContentGlidesToTheEndAndShrinkingDoesNot) {
    auto* panel = makePanel();
    addLines(40);
    // Leaves time for the glide to finish, so that the test starts from a list at rest at its end.
    settle(400);
    ASSERT_GT(bar(panel)->maximum(), 0);
    EXPECT_EQ(bar(panel)->value(), bar(panel)->maximum());

    bar(panel)->setValue(0); // a programmatic move is not the operator's
    script([](auto& s) { s.currentPartial = "for god"; });
    EXPECT_FALSE(panel->userScrolling());
    // The glide is still running after 100 ms and must have arrived by 300 ms, which is why the
    // wait is split here.
    settle(100);
    EXPECT_TRUE(panel->autoScrolling());
    settle(200);
    EXPECT_EQ(bar(panel)->value(), bar(panel)->maximum());

    bar(panel)->setValue(0);
    script([](auto& s) { s.currentPartial = "for god so loved"; });
    settle(300);
    EXPECT_EQ(bar(panel)->value(), bar(panel)->maximum());

    // A shorter interim text, and a final line replacing a longer interim text.
    bar(panel)->setValue(0);
    // Going from "for god so loved" to "for" is a shrink, so the bar stays at 0 where the test put
    // it.
    script([](auto& s) { s.currentPartial = "for"; });
    settle(300);
    EXPECT_EQ(bar(panel)->value(), 0);
    script([](auto& s) {
        s.currentPartial.clear();
        // The new line has more characters than the "for" it replaces, yet the list does not
        // glide: one more line does not outweigh the interim text that went away.
        s.transcriptLines.push_back("for god so loved the world");
    });
    settle(300);
    EXPECT_EQ(bar(panel)->value(), 0);
    // A final line with no interim text shown grows the measure.
    addLines(1);
    settle(300);
    EXPECT_EQ(bar(panel)->value(), bar(panel)->maximum());
}

TEST_F(LiveTranscriptPanelTest, OperatorScrollPausesAutoScrollForTenSecondsThenGlidesIfListening) {
    auto* panel = makePanel();
    addLines(40);
    settle(400);
    // Moves away from both ends by program, which starts no hold; the wheel then has 10 to scroll
    // up through.
    bar(panel)->setValue(10);
    wheelUp(panel);
    EXPECT_TRUE(panel->userScrolling());
    const int held = bar(panel)->value();

    // Lines that arrive during the hold must not move the list, although they lengthen it.
    addLines(5);
    settle(9'000);
    EXPECT_TRUE(panel->userScrolling());
    EXPECT_EQ(bar(panel)->value(), held);

    // Another turn of the wheel restarts the 10 s.
    wheelUp(panel);
    const int heldAgain = bar(panel)->value();
    // By now 18 s have passed since the first turn but only 9 s since the second, so the hold is
    // still on. The next second completes the 10 s, and 400 ms more cover the glide to the end.
    settle(9'000);
    EXPECT_EQ(bar(panel)->value(), heldAgain);
    settle(1'000);
    EXPECT_FALSE(panel->userScrolling());
    settle(400);
    EXPECT_EQ(bar(panel)->value(), bar(panel)->maximum());
}

TEST_F(LiveTranscriptPanelTest, AfterAStopMeanwhileTheListStaysWhereTheOperatorLeftIt) {
    auto* panel = makePanel();
    addLines(40);
    settle(400);
    // triggerAction() emits actionTriggered, as a click on the bar does, whereas setValue() does
    // not; this is what makes the move count as the operator's.
    bar(panel)->triggerAction(QAbstractSlider::SliderPageStepSub); // the scroll bar, by hand
    EXPECT_TRUE(panel->userScrolling());
    const int held = bar(panel)->value();
    addLines(3, false);
    // The 10 s hold plus 400 ms in which a glide would have finished, had one started.
    settle(10'400);
    EXPECT_FALSE(panel->userScrolling());
    EXPECT_EQ(bar(panel)->value(), held);
    // Shows that the list really had further to go, so staying put was not just being at the end
    // already.
    EXPECT_LT(held, bar(panel)->maximum());
}

} // namespace
} // namespace qv::test
