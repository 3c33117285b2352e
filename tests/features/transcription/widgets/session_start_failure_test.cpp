// A start that fails, or takes long, as the operator meets it on the session
// button: a refused speech service and a computer without a microphone leave
// nothing running and the button on Start without a clock; a slow answer of
// the service shows the button at work until the start has ended.

#include "core/ui/app_notification.h"
#include "core/ui/quorvantis_tooltip.h"
#include "features/transcription/controller_fixture.h"
#include "features/transcription/transcription_timer.h"
#include "features/transcription/widgets/session_control_button.h"
#include "support/mouse_click.h"
#include "support/pulse_audio_server.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Qt's audio binds to the first sound server it finds: this binary's is the
// private daemon, which lists no microphone until a test plugs one.
const auto* const kPulseBeforeStartFailures = ::testing::AddGlobalTestEnvironment(
    new qv::test::SharedPulseAudioFirst("SessionStartFailureTest"));

} // namespace

namespace qv::test {
namespace {

using namespace qv::transcription;

class SessionStartFailureTest : public ControllerFixture {
protected:
    SessionStartFailureTest() { window.resize(800, 600); }

    SessionControlButton* makeButton() {
        auto* button = new SessionControlButton(
            container, [](const QString&) {}, &window);
        window.show();
        return button;
    }
    // The operator's click on the left pill, and what it ended in.
    void clickStart(SessionControlButton* button) { clickMiddle(button->startStopPill()); }
    QList<ui::ToastCard*> toasts() { return window.findChildren<ui::ToastCard*>(); }
    bool toastShown() { return !toasts().isEmpty(); }
    int sessionStarts() const {
        return int(service.requests("POST", QStringLiteral("/api/v1/sessions")).size());
    }

    // What the button draws and what runs behind it once a start failed.
    void expectNothingRuns(SessionControlButton* button, const QString& title,
                           const QString& message) {
        ASSERT_TRUE(waitUntil([&] {
            time.advance(0);
            return toastShown();
        }));
        const auto shown = toasts();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0]->spec().title, title);
        EXPECT_EQ(shown[0]->spec().message, message);

        EXPECT_EQ(button->startStopLabel(), "Start");
        EXPECT_EQ(button->startStopTooltip()->message(), "Start transcription");
        EXPECT_EQ(button->timeText(), "00:00:00");
        EXPECT_FALSE(button->tickerActive());
        EXPECT_TRUE(button->startStopPill()->isEnabled());
        EXPECT_FALSE(button->busySign()->isVisible());

        EXPECT_FALSE(txState().isListening);
        EXPECT_FALSE(txState().isStarting);
        EXPECT_FALSE(container.read(transcriptionTimerProvider).has_value());
        EXPECT_FALSE(prefs->getString(TranscriptionTimer::kStartedAtKey).has_value());
        EXPECT_EQ(WakelockManager::holders(), 0);
        // The session the service opened is ended, so the account is free.
        const auto ended = ends();
        ASSERT_EQ(ended.size(), 1);
        EXPECT_EQ(ended[0].json(), Json({{"reason", "manual"}}));
        EXPECT_FALSE(container.read(sessionUsageProvider).sessionId.has_value());

        // No timer is left to reconnect, check for silence or upload.
        const int handshakes = stt.handshakes();
        const int keys = keyFetches();
        const auto uploads = service.requests("POST", QStringLiteral("/api/v1/sessions/*")).size();
        time.advance(TranscriptionController::kIdleWarningMs + 60'000);
        waitUntil([] { return false; }, 200);
        EXPECT_EQ(stt.handshakes(), handshakes);
        EXPECT_EQ(keyFetches(), keys);
        EXPECT_EQ(service.requests("POST", QStringLiteral("/api/v1/sessions/*")).size(), uploads);
        EXPECT_FALSE(txState().idleWarning);
    }

    QWidget window;
};

// The refusal is said in words, with what to do and the status only as a
// detail, and it stays like "Transcription stopped": until it is closed or
// Start is pressed again.
TEST_F(SessionStartFailureTest, ASpeechServiceThatRefusesLeavesNothingRunning) {
    settleStartup();
    stt.setMode(FakeSttServer::Mode::RefuseHandshake);
    auto* button = makeButton();
    clickStart(button);
    ASSERT_TRUE(waitUntil([&] {
        time.advance(0);
        return toastShown();
    }));
    EXPECT_EQ(stt.handshakes(), 1);
    const QString words = QStringLiteral(
        "The speech service did not accept this account, so transcription cannot run. Sign out "
        "and sign in again; if it still refuses, check that the account may use transcription. "
        "Detail: HTTP 401.");
    expectNothingRuns(button, QStringLiteral("Transcription didn't start"), words);

    QPointer<ui::ToastCard> notice = toasts().first();
    EXPECT_TRUE(notice->spec().untilDismissed);
    time.advance(10 * 60 * 1000);
    QApplication::processEvents();
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isDismissing()) << "still there ten minutes later";
    // Start again: the notice is answered; the service still refuses, so the
    // same words come back, once.
    clickStart(button);
    EXPECT_FALSE(txState().stopNotice);
    ASSERT_TRUE(waitUntil([&] {
        time.advance(0);
        return stt.handshakes() == 2 && !txState().isStarting;
    }));
    QList<ui::ToastCard*> standing;
    ASSERT_TRUE(waitUntil([&] {
        time.advance(0);
        standing.clear();
        for (ui::ToastCard* t : toasts())
            if (!t->isDismissing())
                standing << t;
        return standing.size() == 1;
    }));
    EXPECT_EQ(standing[0]->spec().message, words);
    // Closed by the operator: gone for good.
    clickAt(standing[0], standing[0]->closeButtonRect().center());
    EXPECT_FALSE(txState().stopNotice);
}

TEST_F(SessionStartFailureTest, AComputerWithoutAMicrophoneLeavesNothingRunning) {
    QString why;
    if (!PulseAudioServer::shared(&why))
        GTEST_SKIP() << "no PulseAudio daemon could start here: " << why.toStdString();
    useQtAudio = true;
    settleStartup();
    auto* button = makeButton();
    clickStart(button);
    expectNothingRuns(button, QStringLiteral("Couldn't start session"),
                      QStringLiteral("No audio input device is available"));
    // The speech socket had opened; it is closed, not left streaming.
    ASSERT_EQ(stt.handshakes(), 1);
    EXPECT_TRUE(waitUntil([&] { return stt.connection(0).closedByPeer; }));
    EXPECT_EQ(stt.connection(0).binaryFrames, 0);
}

// The service holds its answer to the session start: the button says it is
// starting, shows the busy dots, takes no second click and shows no clock;
// then it shows what the start ended in.
TEST_F(SessionStartFailureTest, ASlowStartShowsTheButtonAtWorkUntilItEnds) {
    struct Case {
        const char* name;
        FakeSttServer::Mode speech;
        const char* label;
        bool running;
    };
    const std::vector<Case> cases = {
        {"the start succeeds", FakeSttServer::Mode::Accept, "Stop", true},
        {"the speech service then refuses", FakeSttServer::Mode::RefuseHandshake, "Start", false},
    };
    settleStartup();
    auto* button = makeButton();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stt.setMode(c.speech);
        const int startsBefore = sessionStarts();
        service.on(
            "POST", "/api/v1/sessions",
            FakeResponse::json(
                201, {{"session", {{"id", "sess-1"}, {"started_at", "2026-12-14T09:00:00Z"}}}})
                .hang());
        clickStart(button);
        ASSERT_TRUE(waitUntil([&] { return sessionStarts() == startsBefore + 1; }));
        QApplication::processEvents();
        EXPECT_EQ(button->startStopLabel(), "Starting\u2026");
        EXPECT_EQ(button->startStopTooltip()->message(), "Starting transcription\u2026");
        EXPECT_TRUE(button->busySign()->isVisible());
        EXPECT_FALSE(button->startStopPill()->isEnabled());
        EXPECT_EQ(button->timeText(), "00:00:00");
        EXPECT_FALSE(button->tickerActive());
        clickStart(button);
        QApplication::processEvents();
        EXPECT_EQ(sessionStarts(), startsBefore + 1) << "a click while starting starts nothing";

        ASSERT_TRUE(service.releaseHeld());
        ASSERT_TRUE(waitUntil([&] { return !txState().isStarting; }));
        // The notice goes up once the change has reached everyone.
        time.advance(0);
        QApplication::processEvents();
        EXPECT_EQ(button->startStopLabel(), c.label);
        EXPECT_FALSE(button->busySign()->isVisible());
        EXPECT_TRUE(button->startStopPill()->isEnabled());
        EXPECT_EQ(button->running(), c.running);
        EXPECT_EQ(txState().isListening, c.running);
        EXPECT_EQ(toastShown(), !c.running);
        if (c.running) {
            time.advance(2000);
            EXPECT_EQ(button->timeText().right(2), "02") << "the clock runs from the start";
            clickStart(button);
            ASSERT_TRUE(waitUntil([&] { return !txState().isListening && ends().size() == 1; }));
        } else {
            EXPECT_EQ(button->timeText(), "00:00:00");
            EXPECT_EQ(ends().size(), 2) << "the refused start's session is ended too";
        }
    }
}

} // namespace
} // namespace qv::test
