/*
 * Drives the session button, its dialogs, the reconnecting note, the mic picker and the two
 * toggles as an operator would, against a fake service, speech server, audio system and clock. A
 * tap on the button posts to the sessions route; the answer leads to a running session, a conflict
 * dialog or an error toast, and the tests read the outcome from the controller state, the recorded
 * requests and the children of one window. Work that waits for an answer is launched and polled
 * with waitUntil(), while timers move only when a test advances the clock.
 */
#include "core/ui/app_notification.h"
#include "core/ui/quorvantis_tooltip.h"
#include "features/transcription/controller_fixture.h"
#include "features/transcription/mic_selector.h"
#include "features/transcription/service_time.h"
#include "features/transcription/transcription_timer.h"
#include "features/transcription/widgets/session_control_button.h"
#include "features/transcription/widgets/session_dialogs.h"
#include "features/transcription/widgets/session_pill.h"
#include "features/transcription/widgets/session_toggles.h"
#include "support/mouse_click.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include "core/ui/app_icon.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::transcription;

// Body of the 409 answer. The device label turns up in the conflict dialog's text, where the tests
// look for it.
const Json kConflict = {
    {"conflicting_session", {{"device_label", "Laptop"}, {"started_at", "2026-12-14T08:00:00Z"}}}};

class SessionControlsTest : public ControllerFixture {
protected:
    SessionControlsTest() { window.resize(800, 600); }
    // This body runs before the members and the fixture base are destroyed, so leftover dialogs go
    // while the window, the container and the fake service still exist.
    ~SessionControlsTest() override {
        for (auto* dialog : window.findChildren<MultiDeviceDialog*>())
            delete dialog;
    }

    // The window owns the button, so a test need not delete it. Navigation is recorded in the list
    // instead of being carried out.
    SessionControlButton* makeButton() {
        auto* button = new SessionControlButton(
            container, [this](const QString& location) { navigations << location; }, &window);
        return button;
    }
    // Includes cards that are already on their way out, so tests that expect an old notice to
    // leave filter on isDismissing().
    QList<ui::ToastCard*> toasts() { return window.findChildren<ui::ToastCard*>(); }
    // Takes visible dialogs only, because an answered one may still be a child of the window.
    // Returns null if none appears in time, which callers must check before using it.
    MultiDeviceDialog* waitForDialog() {
        MultiDeviceDialog* dialog = nullptr;
        waitUntil([&] {
            for (auto* d : window.findChildren<MultiDeviceDialog*>())
                if (d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        });
        return dialog;
    }
    // Counts each POST to exactly this path, refused ones included, so a retry shows up as a
    // second start.
    int sessionStarts() const {
        return int(service.requests("POST", QStringLiteral("/api/v1/sessions")).size());
    }

    QWidget window;
    QStringList navigations;
};

TEST_F(SessionControlsTest, ButtonShowsTheElapsedTimeAndTicksOnlyWhileASessionRuns) {
    settleStartup();
    auto* button = makeButton();
    EXPECT_EQ(button->startStopLabel(), "Start");
    EXPECT_EQ(button->timeText(), "00:00:00");
    EXPECT_EQ(button->startStopTooltip()->message(), "Start transcription");
    EXPECT_FALSE(button->tickerActive());

    auto& timer = container.notifier(transcriptionTimerProvider);
    // 3600 + 120 + 3 seconds back gives 01:02:03 at once, and one more second on the fake clock
    // gives 01:02:04.
    timer.setRemoteStart(qv::now().addSecs(-(3600 + 2 * 60 + 3)));
    EXPECT_EQ(button->startStopLabel(), "Stop");
    EXPECT_EQ(button->startStopTooltip()->message(), "Stop transcription");
    EXPECT_EQ(button->timeText(), "01:02:03");
    EXPECT_TRUE(button->tickerActive());
    time.advance(1000);
    EXPECT_EQ(button->timeText(), "01:02:04");

    EXPECT_EQ(button->timeTooltip()->message(), "Hide seconds");
    static_cast<SessionPill*>(button->timePill())->tap();
    EXPECT_EQ(button->timeText(), "01:02");
    EXPECT_EQ(button->timeTooltip()->message(), "Show seconds");

    // Hours do not wrap at a day: 27 * 3600 seconds reads 27:00:00. The seconds were hidden by the
    // tap above, so they are switched on again first.
    timer.setRemoteStart(qv::now().addSecs(-27 * 3600));
    button->toggleSeconds();
    EXPECT_EQ(button->timeText(), "27:00:00");

    timer.setRemoteStart(std::nullopt);
    EXPECT_FALSE(button->tickerActive());
    EXPECT_EQ(button->startStopLabel(), "Start");
    EXPECT_EQ(button->timeText(), "00:00:00");
}

TEST_F(SessionControlsTest, ListeningWithoutAStartTimeReloadsTheStoredOne) {
    settleStartup();
    auto* button = makeButton();
    // Goes straight into the preferences, so the timer does not have this start yet when the state
    // turns to listening.
    prefs->setValue(QString::fromLatin1(TranscriptionTimer::kStartedAtKey),
                    isoUtcText(qv::now().addSecs(-65)));
    auto listening = txState();
    listening.isListening = true;
    controller().setState(listening);
    // The reload is asynchronous: right after the change there is still no start time, and the
    // button is not running until the stored one has arrived.
    EXPECT_FALSE(button->running());
    ASSERT_TRUE(waitUntil([&] {
        // Advancing by zero lets due work run without moving the clock, so the elapsed time is
        // still exactly 65 seconds, 00:01:05, when the loop ends.
        time.advance(0);
        return button->running();
    }));
    EXPECT_EQ(button->timeText(), "00:01:05");
}

TEST_F(SessionControlsTest, ConflictAnsweredFollowOpensTheFollowDisplayWithoutStarting) {
    settleStartup();
    service.on("POST", "/api/v1/sessions", FakeResponse::json(409, kConflict));
    auto* button = makeButton();
    // The tap cannot finish before the dialog is answered, so it is launched here and waited for
    // after choose(); waiting for it at this point would never end.
    auto tap = launch(button->onTapStartStop());
    MultiDeviceDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText(), "Already streaming elsewhere");
    EXPECT_TRUE(dialog->bodyText().contains("\"Laptop\" (started "));
    dialog->choose(MultiDeviceChoice::follow);
    ASSERT_TRUE(waitUntil([&] { return tap->done; }));
    EXPECT_EQ(navigations, QStringList{"/follow/display"});
    // The one start is the refused one: following the other device sends no second request.
    EXPECT_EQ(sessionStarts(), 1);
    EXPECT_FALSE(txState().isListening);
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(SessionControlsTest, ConflictCancelledOrClosedDoesNothing) {
    settleStartup();
    service.on("POST", "/api/v1/sessions", FakeResponse::json(409, kConflict));
    auto* button = makeButton();
    // One pass presses cancel and the other rejects the dialog; both must come out as the cancel
    // choice.
    for (bool closeWindow : {false, true}) {
        auto tap = launch(button->onTapStartStop());
        MultiDeviceDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        if (closeWindow)
            dialog->reject(); // Escape or the window's close button
        else
            dialog->choose(MultiDeviceChoice::cancel);
        ASSERT_TRUE(waitUntil([&] { return tap->done; }));
        EXPECT_EQ(dialog->choice(), MultiDeviceChoice::cancel);
    }
    EXPECT_TRUE(navigations.isEmpty());
    // One refused request for each pass, so neither way of leaving the dialog tried again.
    EXPECT_EQ(sessionStarts(), 2);
    EXPECT_FALSE(txState().isListening);
}

TEST_F(SessionControlsTest, TakeOverStartsAgainWithForceTakeover) {
    settleStartup();
    service.on("POST", "/api/v1/sessions", FakeResponse::json(409, kConflict));
    auto* button = makeButton();
    auto tap = launch(button->onTapStartStop());
    MultiDeviceDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    // The route is changed while the dialog is open: the first request has already had its 409,
    // and the one that choose() sets off gets the 201. Changing it after choose() could let the
    // second request meet the old answer.
    service.on("POST", "/api/v1/sessions",
               FakeResponse::json(
                   201, {{"session", {{"id", "sess-1"}, {"started_at", "2026-12-14T09:00:00Z"}}}}));
    dialog->choose(MultiDeviceChoice::takeOver);
    ASSERT_TRUE(waitUntil([&] { return tap->done; }));
    const auto starts = service.requests("POST", QStringLiteral("/api/v1/sessions"));
    ASSERT_EQ(starts.size(), 2);
    // A missing field counts as false here, so the first request may leave it out; the second has
    // to carry it as true.
    EXPECT_FALSE(starts[0].json().value("force_takeover", false));
    EXPECT_TRUE(starts[1].json().value("force_takeover", false));
    EXPECT_TRUE(txState().isListening);
    ASSERT_TRUE(waitUntil([&] { return button->startStopLabel() == "Stop"; }));

    // A tap while listening stops the session.
    run(button->onTapStartStop());
    EXPECT_FALSE(txState().isListening);
    EXPECT_EQ(ends().size(), 1);
}

TEST_F(SessionControlsTest, ASecondConflictAfterTakeOverEndsQuietly) {
    settleStartup();
    // This answer stays in place for the whole test, so the start with takeover is refused as
    // well.
    service.on("POST", "/api/v1/sessions", FakeResponse::json(409, kConflict));
    auto* button = makeButton();
    auto tap = launch(button->onTapStartStop());
    MultiDeviceDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->choose(MultiDeviceChoice::takeOver);
    ASSERT_TRUE(waitUntil([&] { return tap->done; }));
    EXPECT_FALSE(tap->error);
    // The first try and the takeover, and no third: a second refusal must not lead to a loop of
    // dialogs and requests.
    EXPECT_EQ(sessionStarts(), 2);
    EXPECT_FALSE(txState().isListening);
    EXPECT_TRUE(toasts().isEmpty());
    // Gives a second dialog the chance to open before the visible ones are counted.
    QApplication::processEvents();
    int openDialogs = 0;
    for (auto* d : window.findChildren<MultiDeviceDialog*>())
        openDialogs += d->isVisible() ? 1 : 0;
    EXPECT_EQ(openDialogs, 0);
}

TEST_F(SessionControlsTest, AServiceErrorShowsCouldntStartSessionWithItsMessage) {
    settleStartup();
    // The service's own message becomes the text of the toast under a fixed title. No dialog opens
    // for a 500, so the tap can simply be run to its end.
    service.on("POST", "/api/v1/sessions",
               FakeResponse::json(500, {{"message", "Sessions are paused"}}));
    auto* button = makeButton();
    run(button->onTapStartStop());
    const auto shown = toasts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->spec().kind, ui::ToastKind::error);
    EXPECT_EQ(shown[0]->spec().title, "Couldn't start session");
    EXPECT_EQ(shown[0]->spec().message, "Sessions are paused");
    EXPECT_FALSE(txState().isListening);
}

// While the speech connection is opened again the note says "Reconnecting…"
// (the clock runs on) and a tap on the left pill still stops; a session that
// stopped by itself says why once, also when the button is made only
// afterwards.
TEST_F(SessionControlsTest, ReconnectingShowsItsNoteAndTheStopNotice) {
    startListening();
    auto* button = makeButton();
    auto* note = new SessionReconnectingNote(container, &window);
    // A child widget counts as visible only when its window is shown, so the isVisible() checks on
    // the note need this.
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(button->startStopLabel(), "Stop");
    EXPECT_FALSE(note->isVisible());
    // Starts from a copy of the current state so that only this flag changes; isListening stays
    // true, which is why the label remains "Stop".
    TranscriptionState reconnecting = txState();
    reconnecting.reconnecting = true;
    controller().setState(reconnecting);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Reconnecting\u2026"));
    EXPECT_TRUE(button->reconnecting());
    EXPECT_EQ(button->startStopLabel(), "Stop");
    EXPECT_EQ(
        button->startStopTooltip()->message(),
        QStringLiteral("Reconnecting to the speech service \u2014 tap to stop transcription"));
    EXPECT_TRUE(button->startStopPill()->isEnabled());
    EXPECT_TRUE(button->running()) << "the session's clock goes on";
    run(button->onTapStartStop());
    EXPECT_FALSE(txState().isListening);
    EXPECT_EQ(button->startStopLabel(), "Start");
    EXPECT_FALSE(note->isVisible()) << "no session, nothing to reconnect";

    TranscriptionState stopped = txState();
    stopped.stopNotice = SessionNotice{"Transcription stopped",
                                       QStringLiteral("The speech service could not be reached.")};
    controller().setState(stopped);
    // The notice does not go up inside setState(); the clock step and the event pass let the
    // button show it.
    time.advance(0);
    QApplication::processEvents();
    auto shown = toasts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->spec().kind, ui::ToastKind::error);
    EXPECT_EQ(shown[0]->spec().title, "Transcription stopped");
    EXPECT_EQ(shown[0]->spec().message, "The speech service could not be reached.");
    EXPECT_TRUE(txState().stopNotice) << "kept until the operator has seen it";

    // Said while no console was open: told when one opens.
    QPointer<ui::ToastCard> first = shown[0];
    stopped.stopNotice =
        SessionNotice{"Transcription stopped", QStringLiteral("Said while no console was open.")};
    controller().setState(stopped);
    delete button;
    QApplication::processEvents();
    EXPECT_TRUE(!first || first->isDismissing()) << "the button's notice goes with it";
    // Nothing sets the state again after this, so the new button must find the waiting notice in
    // the state it is made with.
    makeButton();
    time.advance(0);
    QApplication::processEvents();
    QList<ui::ToastCard*> standing;
    // The first card may still be fading out and must not be counted with the new one.
    for (ui::ToastCard* card : toasts())
        if (!card->isDismissing())
            standing << card;
    ASSERT_EQ(standing.size(), 1);
    EXPECT_EQ(standing[0]->spec().message, "Said while no console was open.");
    EXPECT_TRUE(txState().stopNotice);
}

// The speech service out of reach for two minutes stops the session: the
// notice that says so is still on the window long after (an operator
// watching the projector must not miss it) and goes only when it is closed
// or Start is pressed.
TEST_F(SessionControlsTest, TheStoppedNoticeStaysUntilClosedOrStartIsPressed) {
    window.show();
    makeButton();
    // Brings a running session to the point where the controller gives up. An ASSERT that fails in
    // here leaves only the lambda, not the test, so the checks after each call still run.
    auto giveUp = [&] {
        startListening();
        // Lets the connection outlive kShortLivedConnectionMs by a second before it is cut.
        time.advance(TranscriptionController::kShortLivedConnectionMs + 1000);
        // Both the handshake and the key route are made to fail before the connection is aborted,
        // so that no attempt to reconnect can succeed.
        stt.setMode(FakeSttServer::Mode::RefuseHandshake);
        service.on("GET", "/api/v1/config/stt-key", FakeResponse::json(503, {{"message", "down"}}));
        stt.abortLatest();
        ASSERT_TRUE(waitUntil([&] { return txState().reconnecting; }));
        ASSERT_TRUE(waitUntil(
            [&] {
                // Each check moves the fake clock on by a second, so the wait for giving up passes
                // without taking that long in real time.
                time.advance(1000);
                return !txState().isListening;
            },
            60000));
        ASSERT_TRUE(txState().stopNotice);
    };
    // Matches on the title as well, so that some other toast on the window cannot pass for the
    // stop notice.
    auto standing = [&] {
        QList<ui::ToastCard*> out;
        for (ui::ToastCard* card : toasts())
            if (!card->isDismissing() && card->spec().title == "Transcription stopped")
                out << card;
        return out;
    };
    giveUp();
    ASSERT_TRUE(waitUntil([&] {
        time.advance(0);
        return standing().size() == 1;
    }));
    QPointer<ui::ToastCard> notice = standing()[0];
    EXPECT_TRUE(notice->spec().message.contains("could not be reached"));
    // Ten minutes, 600,000 ms, in one step: a card with a running time limit would have gone by
    // then.
    time.advance(10 * 60 * 1000);
    QApplication::processEvents();
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isDismissing()) << "still there ten minutes later";
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(txState().stopNotice);

    // Closed by the operator: gone, and not shown again.
    clickAt(notice, notice->closeButtonRect().center());
    EXPECT_TRUE(!notice || notice->isDismissing());
    // Closing the card also clears the notice in the state; if it stayed there, the next button
    // made would show it again.
    EXPECT_FALSE(txState().stopNotice);
    time.advance(1000);
    QApplication::processEvents();
    EXPECT_TRUE(standing().isEmpty());

    // Stopped again; this time the operator presses Start once the service
    // is back.
    stt.setMode(FakeSttServer::Mode::Accept);
    // startListening() inside giveUp() has to succeed before the connection can be cut, so the
    // speech server and the key route are put back first; giveUp() then breaks them again.
    service.on("GET", "/api/v1/config/stt-key", FakeResponse::json({{"key", "abc123"}}));
    giveUp();
    ASSERT_TRUE(waitUntil([&] {
        time.advance(0);
        return standing().size() == 1;
    }));
    notice = standing()[0];
    stt.setMode(FakeSttServer::Mode::Accept);
    service.on("GET", "/api/v1/config/stt-key", FakeResponse::json({{"key", "abc123"}}));
    auto* button = window.findChild<SessionControlButton*>();
    clickMiddle(button->startStopPill());
    // Checked before the wait for listening below: the press itself clears the notice, not the
    // start's success.
    time.advance(0);
    QApplication::processEvents();
    EXPECT_TRUE(!notice || notice->isDismissing()) << "Start is the answer to it";
    EXPECT_FALSE(txState().stopNotice);
    ASSERT_TRUE(waitUntil([&] { return txState().isListening; }));
    // Ends the session that the click began, so the test does not finish with one running.
    run(controller().stop());
}

TEST_F(SessionControlsTest, MicPickerListsDevicesAndSelectsTheUnnamedOneByItsLabel) {
    useFakeAudio = true;
    audioSystem.setDevices({{"usb", "USB Mic"}, {"nameless", ""}});
    auto* picker = new MicPickerSubHeader(container, &window);
    // "Default" comes first, followed by the devices in the order they were listed, so two devices
    // make three entries.
    ASSERT_TRUE(waitUntil([&] { return picker->entries().size() == 3; }));
    EXPECT_EQ(picker->pillText(), "Default");
    EXPECT_EQ(picker->entries()[2].label, "Unnamed device");

    // The choice is made by the device's own label and not by the text on the pill, which is why
    // the id is checked as well.
    picker->choose(QString());
    const MicSelectorState& s = container.read(micSelectorProvider);
    EXPECT_FALSE(s.useDefault);
    ASSERT_TRUE(s.selected.has_value());
    EXPECT_EQ(s.selected->id, "nameless");
    EXPECT_EQ(picker->pillText(), "Unnamed device");
    EXPECT_TRUE(picker->entries()[2].checked);

    picker->choose(QStringLiteral("USB Mic"));
    EXPECT_EQ(picker->pillText(), "USB Mic");
    picker->choose(kDefaultMicLabel);
    EXPECT_TRUE(container.read(micSelectorProvider).useDefault);
    EXPECT_EQ(picker->pillText(), "Default");

    // The entries become actions in the same order, so action 1 is the USB Mic. The test deletes
    // the menu itself at the end.
    QMenu* menu = picker->buildMenu();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    menu->actions()[1]->trigger();
    EXPECT_EQ(picker->pillText(), "USB Mic");
    delete menu;
}

TEST_F(SessionControlsTest, AnUnplugMessageShowsOnceAsAFourSecondWarning) {
    useFakeAudio = true;
    audioSystem.setDevices({{"usb", "USB Mic"}, {"built-in", "Built-in"}});
    auto* picker = new MicPickerSubHeader(container, &window);
    ASSERT_TRUE(waitUntil([&] { return picker->entries().size() == 3; }));
    // The device has to be the selected one, so that its removal concerns the user and the picker
    // falls back to "Default".
    picker->choose(QStringLiteral("USB Mic"));

    audioSystem.setDevices({{"built-in", "Built-in"}});
    // The changed device list is noticed at the next poll, so the clock is moved on by one
    // interval.
    time.advance(MicSelector::kPollIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return !toasts().isEmpty(); }));
    time.advance(0);
    QApplication::processEvents();
    const auto shown = toasts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->spec().kind, ui::ToastKind::warning);
    EXPECT_EQ(shown[0]->spec().title, "Mic disconnected");
    EXPECT_EQ(shown[0]->spec().message, kMicDisconnectedMessage);
    EXPECT_EQ(shown[0]->spec().durationMs, 4000);
    // Showing the message also clears it from the state, which keeps later pickers from showing it
    // again.
    EXPECT_FALSE(container.read(micSelectorProvider).lastUnplugMessage.has_value());
    EXPECT_EQ(picker->pillText(), "Default");

    // Later listings and a new picker do not show it again.
    time.advance(MicSelector::kPollIntervalMs);
    new MicPickerSubHeader(container, &window);
    QApplication::processEvents();
    EXPECT_EQ(window.findChildren<ui::ToastCard*>().size(), 1);
}

TEST(SessionToggles, TapsAskForTheOppositeValueAndTooltipsFollowTheValue) {
    // Both toggles report into this list, so it holds the requests in the order of the taps.
    std::vector<bool> asked;
    SaveTranscriptToggle save(false, [&](bool v) { asked.push_back(v); });
    EXPECT_EQ(save.tooltipController()->message(),
              "Save transcript to generate quotes and daily devotionals");
    save.tap();
    // A tap only asks; setValue() here plays the owner that grants it. With the value now true,
    // the next tap asks for false.
    save.setValue(true);
    EXPECT_EQ(save.tooltipController()->message(),
              "Saving transcript for quotes and daily devotionals \u2014 tap to stop");
    EXPECT_EQ(save.icon()->color()->now(), QColor::fromRgba(0xFF10B981));
    save.tap();
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));

    PresenterEyeToggle eye(true, [&](bool v) { asked.push_back(v); });
    EXPECT_EQ(eye.tooltipController()->message(), "Hide source text");
    EXPECT_TRUE(eye.icon()->iconAsset().endsWith("mingcute--eye-fill.svg"));
    eye.tap();
    eye.setValue(false);
    EXPECT_EQ(eye.tooltipController()->message(), "Show source text");
    EXPECT_TRUE(eye.icon()->iconAsset().endsWith("mingcute--eye-close-fill.svg"));
    EXPECT_EQ(asked.back(), false);
}

TEST(SessionDialogs, KickedElsewhereSaysSoAndClosesWithOk) {
    QWidget window;
    // The task ends only once the dialog is closed, so it is launched, not run. The dialog must
    // already exist when launch() returns, as it is looked up without waiting.
    auto task = launch(showKickedElsewhereDialog(&window));
    auto* dialog = window.findChild<KickedElsewhereDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText(), "Session ended on another device");
    EXPECT_EQ(dialog->bodyText(),
              "Your QuorVantis session was taken over by a Start on another device. This "
              "device's transcription has stopped.");
    auto* ok = dialog->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_FALSE(task->done);
    ok->click();
    EXPECT_TRUE(waitUntil([&] { return task->done; }));
}

} // namespace
} // namespace qv::test
