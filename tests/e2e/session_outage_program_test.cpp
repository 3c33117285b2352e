#include "program_fixture.h"
#include "support/wav_file.h"

#include "app/quorvantis_app.h"
#include "core/services/auth/auth_notifier.h"
#include "core/settings/app_settings.h"
#include "features/transcription/transcription_controller.h"
#include "features/transcription/widgets/session_control_button.h"
#include "features/transcription/widgets/session_dialogs.h"
#include "platform/router/router.h"
#include "support/dev_session_log.h"
#include "support/dropping_tcp_proxy.h"
#include "support/fake_service.h"
#include "support/fake_stt_server.h"
#include "support/mouse_click.h"
#include "support/test_util.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>

namespace qv::test {
namespace {

using namespace transcription;

// The program as `main` starts it, with the development service's API and
// speech stand-in each behind a relay that can drop every connection and
// refuse new ones (as a lost network does), and the operator saving the
// transcript.
class SessionOutageProgramTest : public ProgramFixture {
protected:
    SessionOutageProgramTest() {
        QList<QPair<QString, QString>> environment = dev.environment();
        for (auto& [name, value] : environment) {
            if (name == QLatin1String("QUORVANTIS_API_BASE_URL"))
                value = QStringLiteral("http://127.0.0.1:%1").arg(api.port());
            if (name == QLatin1String("QUORVANTIS_STT_URL"))
                value = QStringLiteral("ws://127.0.0.1:%1").arg(speech.port());
        }
        useService(environment);
        AppSettings settings = appSettings();
        settings.audioInputFile =
            qv::test::writeSilenceWav(homePath(QStringLiteral("sermon.wav")), 120);
        setAppSettings(settings);
        dev.setDisplaySettings({{"saveTranscript", true}});
    }

    void startListening() {
        startProgram();
        signIn();
        ASSERT_TRUE(waitUntil([&] { return controller().startupDone(); }, 60000));
        ASSERT_TRUE(tx().saveTranscript);
        tapSessionButton();
        ASSERT_TRUE(waitUntil([&] { return tx().isListening && !tx().isStarting; }, 20000));
    }
    TranscriptionController& controller() {
        return container().notifier(transcriptionControllerProvider);
    }
    const TranscriptionState& tx() { return container().read(transcriptionControllerProvider); }
    SessionControlButton* sessionButton() {
        return program().root()->findChild<SessionControlButton*>();
    }
    // The operator's tap on Start or Stop.
    void tapSessionButton() {
        SessionControlButton* button = sessionButton();
        ASSERT_NE(button, nullptr);
        clickMiddle(button->startStopPill());
    }
    bool dialogShown() {
        for (auto* dialog : program().root()->findChildren<MultiDeviceDialog*>())
            if (dialog->isVisible())
                return true;
        return false;
    }
    // The lines the service stored for a session, in their order; every
    // number from 0 on, once.
    QStringList storedLines(const DevSessionLog::Session& session) {
        QStringList lines;
        qint64 expected = 0;
        for (const auto& [index, content] : session.lines) {
            EXPECT_EQ(index, expected++) << "a line missing or out of order";
            lines << content;
        }
        return lines;
    }

    DroppingTcpProxy api{dev.port()};
    DroppingTcpProxy speech{dev.speech().port()};
};

// Speech and the service API are both gone for ten seconds in the middle of
// a session: the console says it is reconnecting, the session goes on once
// they are back, and every final line said before the outage is stored on
// the service once, in order, before the lines said after it.
TEST_F(SessionOutageProgramTest, TenSecondsWithoutSpeechOrServiceLoseNoLine) {
    startListening();
    ASSERT_TRUE(waitUntil([&] { return tx().transcriptLines.size() >= 3; }, 30000));
    api.setDropping(true);
    speech.setDropping(true);
    QCoreApplication::processEvents();
    const QStringList spokenBefore = tx().transcriptLines.toList();
    ASSERT_TRUE(waitUntil([&] { return tx().reconnecting; }, 30000));
    auto* note = program().root()->findChild<SessionReconnectingNote*>();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Reconnecting\u2026"));
    QElapsedTimer down;
    down.start();
    waitUntil([&] { return down.elapsed() >= 10000; }, 15000);
    EXPECT_TRUE(tx().isListening) << "the session goes on through the outage";
    EXPECT_EQ(tx().transcriptLines.toList(), spokenBefore) << "nothing heard meanwhile";

    api.setDropping(false);
    speech.setDropping(false);
    ASSERT_TRUE(waitUntil([&] { return !tx().reconnecting; }, 30000));
    EXPECT_TRUE(tx().isListening);
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(sessionButton()->startStopLabel(), "Stop");
    ASSERT_TRUE(
        waitUntil([&] { return tx().transcriptLines.size() >= spokenBefore.size() + 2; }, 30000));
    tapSessionButton();
    ASSERT_TRUE(waitUntil([&] { return !tx().isListening; }, 30000));

    ASSERT_TRUE(waitUntil(
        [&] { return !dev.sessions().sessions().empty() && dev.sessions().sessions()[0].endedAt; },
        20000));
    ASSERT_EQ(dev.sessions().sessions().size(), 1u);
    const QStringList stored = storedLines(dev.sessions().sessions()[0]);
    ASSERT_GE(stored.size(), spokenBefore.size() + 2);
    EXPECT_EQ(stored.mid(0, spokenBefore.size()), spokenBefore);
    EXPECT_EQ(stored, tx().transcriptLines.toList().mid(0, stored.size()));
}

// The service goes away while the operator stops: the session's end and its
// last lines cannot be sent. Started again once the service is back, the
// program ends its own earlier session (its lines first) and starts a new one
// without asking whether to take over from "another device".
TEST_F(SessionOutageProgramTest, AStartAfterAnOutageEndsItsOwnEarlierSessionWithoutADialog) {
    startListening();
    ASSERT_TRUE(waitUntil([&] { return tx().transcriptLines.size() >= 2; }, 30000));
    api.setDropping(true);
    tapSessionButton();
    ASSERT_TRUE(waitUntil([&] { return !tx().isListening && !tx().isStarting; }, 30000));
    const QStringList spoken = tx().transcriptLines.toList();
    waitUntil([] { return false; }, 2500);
    ASSERT_EQ(dev.sessions().sessions().size(), 1u);
    ASSERT_FALSE(dev.sessions().sessions()[0].endedAt);

    api.setDropping(false);
    tapSessionButton();
    ASSERT_TRUE(
        waitUntil([&] { return (tx().isListening && !tx().isStarting) || dialogShown(); }, 20000));
    EXPECT_FALSE(dialogShown()) << "\"Already streaming elsewhere\" named this device's session";
    ASSERT_TRUE(tx().isListening);
    ASSERT_EQ(dev.sessions().sessions().size(), 2u);
    const auto& first = dev.sessions().sessions()[0];
    EXPECT_TRUE(first.endedAt);
    EXPECT_EQ(storedLines(first), spoken.mid(0, qsizetype(first.lines.size())));
    EXPECT_GE(first.lines.size(), 2u);
    tapSessionButton();
    ASSERT_TRUE(waitUntil([&] { return !tx().isListening; }, 30000));
}

// Stopped while the service was out of reach, and the program closed before
// it came back: the next start of the program sends the lines that were not
// sent, to their session, and then that session's end.
TEST_F(SessionOutageProgramTest, LinesNotSentBeforeTheProgramClosedGoOutAfterItsRestart) {
    startListening();
    ASSERT_TRUE(waitUntil([&] { return tx().transcriptLines.size() >= 2; }, 30000));
    api.setDropping(true);
    tapSessionButton();
    ASSERT_TRUE(waitUntil([&] { return !tx().isListening && !tx().isStarting; }, 30000));
    const QStringList spoken = tx().transcriptLines.toList();
    waitUntil([] { return false; }, 2500);
    ASSERT_EQ(dev.sessions().sessions().size(), 1u);
    EXPECT_TRUE(dev.sessions().sessions()[0].lines.empty()) << "nothing reached the service";

    api.setDropping(false);
    restartProgram();
    ASSERT_TRUE(waitUntil([&] { return dev.sessions().sessions()[0].endedAt.has_value(); }, 30000));
    const auto& session = dev.sessions().sessions()[0];
    EXPECT_GE(session.lines.size(), 2u);
    EXPECT_EQ(storedLines(session), spoken.mid(0, qsizetype(session.lines.size())));
    EXPECT_EQ(dev.sessions().sessions().size(), 1u) << "no new session was started";
}

// Started while the service cannot be reached: the sign-in page says so and
// keeps the stored session, tries it again by itself, and once the service
// answers the operator is signed in without touching anything.
TEST_F(SessionOutageProgramTest, AStartWhileTheServiceIsAwaySignsInByItselfOnceItAnswers) {
    startProgram();
    signIn();
    api.setDropping(true);
    closeProgram();
    startProgram();
    router::Router& router = program().root()->router();
    auto noticeShown = [&] {
        auto* notice = program().root()->findChild<QLabel*>(QStringLiteral("signInError"));
        return router.path() == QLatin1String("/login") && notice && notice->isVisible()
                   ? notice->text()
                   : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !noticeShown().isEmpty(); }, 30000))
        << router.path().toStdString();
    EXPECT_EQ(noticeShown(), AuthNotifier::kServiceUnreachableNotice);
    EXPECT_TRUE(keyring->value.has_value()) << "the stored session is kept";
    const int refusedBefore = api.refusedConnections();
    ASSERT_TRUE(waitUntil([&] { return api.refusedConnections() > refusedBefore; }, 30000))
        << "tried again while the service is away";
    EXPECT_EQ(router.path(), QStringLiteral("/login"));

    api.setDropping(false);
    ASSERT_TRUE(waitUntil(
        [&] {
            return container().read(authNotifierProvider).isAuthenticated() &&
                   router.path() == QLatin1String("/presenter");
        },
        30000))
        << router.path().toStdString();
    EXPECT_TRUE(shownConsole(*program().root()));
}

} // namespace
} // namespace qv::test
