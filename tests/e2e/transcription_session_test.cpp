#include "program_fixture.h"
#include "support/wav_file.h"

#include "app/quorvantis_app.h"
#include "core/services/auth/auth_notifier.h"
#include "core/settings/app_settings.h"
#include "features/console_panels/live_controls.h"
#include "features/transcription/transcript_stream.h"
#include "features/transcription/transcription_controller.h"
#include "features/verses/verses_controller.h"
#include "platform/router/router.h"
#include "support/fake_service.h"
#include "support/fake_stt_server.h"
#include "support/mouse_click.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QElapsedTimer>
#include <QFile>

namespace qv::test {
namespace {

using namespace transcription;

using TranscriptionSessionTest = ProgramFixture;

// Until the program's requests to the service have stopped coming: none for a
// second and a half (what a page asked for has gone out and come back), within
// a generous deadline for a busy machine.
bool requestsStopped(FakeService& service) {
    int seen = service.requestCount();
    QElapsedTimer still;
    still.start();
    return waitUntil(
        [&] {
            if (service.requestCount() != seen) {
                seen = service.requestCount();
                still.restart();
            }
            return still.elapsed() >= 1500;
        },
        60000);
}

// Signed in, the operator starts a session that records from a file: the
// audio reaches the speech service unchanged, the transcript comes back as
// chunks and lines, and stopping ends the session on the service.
TEST_F(TranscriptionSessionTest, AFileRecordingStreamsToSpeechAndTheTranscriptComesBack) {
    AppSettings settings = appSettings();
    settings.audioInputFile = qv::test::writeSilenceWav(homePath(QStringLiteral("sermon.wav")), 4);
    setAppSettings(settings);
    startProgram();
    signIn();

    auto& controller = container().notifier(transcriptionControllerProvider);
    ASSERT_TRUE(waitUntil([&] { return controller.startupDone(); }, 60000));
    QStringList chunks;
    auto stream = container().notifier(transcriptStreamProvider).stream();
    auto listening = stream.listen([&](const TranscriptChunk& c) { chunks << c.text; });

    run(controller.start());
    const auto& state = [&]() -> const TranscriptionState& {
        return container().read(transcriptionControllerProvider);
    };
    ASSERT_TRUE(state().isListening);
    ASSERT_TRUE(waitUntil([&] { return !state().transcriptLines.isEmpty(); }, 20000));
    EXPECT_EQ(state().transcriptLines.first(),
              "Good morning church, please open your Bibles with me.");
    EXPECT_TRUE(chunks.contains("Good morning")) << "interim words arrive as chunks";
    EXPECT_EQ(dev.speech().connection(0).protocolHeader, "token, dev-speech-key");

    run(controller.stop());
    const auto ends = dev.service().requests("POST", "/api/v1/sessions/dev-session-1/end");
    ASSERT_EQ(ends.size(), 1);
    EXPECT_EQ(ends[0].json(), Json({{"reason", "manual"}}));
    ASSERT_TRUE(waitUntil([&] { return dev.speech().connection(0).closedByPeer; }));
    EXPECT_TRUE(dev.speech().connection(0).closeStreamReceived);
}

// The preacher names a verse: the built-in King James text on the device
// finds it and, in the default hybrid mode, the console previews it.
TEST_F(TranscriptionSessionTest, AVerseNamedInTheSermonIsPreviewed) {
    AppSettings settings = appSettings();
    settings.audioInputFile = qv::test::writeSilenceWav(homePath(QStringLiteral("sermon.wav")), 12);
    setAppSettings(settings);
    startProgram();
    signIn();
    auto& controller = container().notifier(transcriptionControllerProvider);
    ASSERT_TRUE(waitUntil([&] { return controller.startupDone(); }, 60000));
    ASSERT_TRUE(controller.localKjvVersionId()) << "the built-in text was found";
    run(controller.start());
    const auto preview = [&] {
        return container().read(verses::versesControllerProvider).previewVerse;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto verse = preview();
            return verse && verse->book == "John" && verse->chapter == 3 && verse->verse == 16;
        },
        30000));
    EXPECT_TRUE(preview()->text.startsWith("For God so loved the world"));
    EXPECT_FALSE(container().read(verses::versesControllerProvider).liveVerse) << "hybrid";
    const auto& detections = container().read(transcriptionControllerProvider).detections;
    ASSERT_FALSE(detections.empty());
    EXPECT_EQ(detections.front()->at("source"), "local");
    EXPECT_EQ(detections.front()->at("verified"), true);
    run(controller.stop());
}

// The program makes the transcription controller for the signed-in operator
// by itself: its start-up asks for the speech key before anything in the
// test reads it.
TEST_F(TranscriptionSessionTest, SigningInMakesTheTranscriptionController) {
    startProgram();
    signIn();
    ASSERT_TRUE(waitUntil(
        [&] { return !dev.service().requests("GET", "/api/v1/config/stt-key").isEmpty(); }, 20000));
    EXPECT_TRUE(waitUntil(
        [&] { return container().notifier(transcriptionControllerProvider).startupDone(); },
        60000));
}

// A speech service that hangs up on every connection is retried after
// growing waits, not in a tight loop, and the session stays up.
TEST_F(TranscriptionSessionTest, AServiceThatHangsUpAtOnceIsNotHammered) {
    AppSettings settings = appSettings();
    settings.audioInputFile = qv::test::writeSilenceWav(homePath(QStringLiteral("sermon.wav")), 4);
    setAppSettings(settings);
    startProgram();
    signIn();
    auto& controller = container().notifier(transcriptionControllerProvider);
    ASSERT_TRUE(waitUntil([&] { return controller.startupDone(); }, 60000));
    dev.speech().setMode(FakeSttServer::Mode::CloseAtOnce);
    run(controller.start());
    // Waits of 1 and 2 s after the first two short connections.
    ASSERT_TRUE(waitUntil([&] { return dev.speech().handshakes() >= 3; }, 30000));
    waitUntil([] { return false; }, 1500);
    EXPECT_LE(dev.speech().handshakes(), 4) << "no reconnect storm";
    EXPECT_TRUE(container().read(transcriptionControllerProvider).isListening);
    run(controller.stop());
}

// The operator stops while the speech service still holds the handshake:
// the start ends at once and a new start goes through.
TEST_F(TranscriptionSessionTest, StoppingWhileConnectingIsPrompt) {
    AppSettings settings = appSettings();
    settings.audioInputFile = qv::test::writeSilenceWav(homePath(QStringLiteral("sermon.wav")), 4);
    setAppSettings(settings);
    startProgram();
    signIn();
    auto& controller = container().notifier(transcriptionControllerProvider);
    ASSERT_TRUE(waitUntil([&] { return controller.startupDone(); }, 60000));
    dev.speech().setHandshakeDelayMs(60'000);
    // The connection's time-out runs from the start: a start that ended
    // before it had passed was ended by the stop, however slowly it ran.
    QElapsedTimer sinceStart;
    sinceStart.start();
    const auto starting = launch(controller.start());
    ASSERT_TRUE(waitUntil([&] { return dev.speech().handshakes() == 1; }));
    run(controller.stop());
    qint64 endedAt = -1;
    ASSERT_TRUE(waitUntil([&] {
        if (starting->done)
            endedAt = sinceStart.elapsed();
        return starting->done;
    }));
    EXPECT_LT(endedAt, TranscriptionController::kConnectTimeoutMs)
        << "the start waited for the connection time-out";
    EXPECT_EQ(dev.service().requests("POST", "/api/v1/sessions/dev-session-1/end").size(), 1);

    dev.speech().setHandshakeDelayMs(0);
    run(controller.start());
    EXPECT_TRUE(container().read(transcriptionControllerProvider).isListening);
    run(controller.stop());
}

// The switches as the signed-in user's record stores them.
Json storedSwitch(const std::optional<User>& user, const char* key, const char* member = nullptr) {
    if (!user || !user->displaySettings || !user->displaySettings->is_object())
        return nullptr;
    const Json& settings = *user->displaySettings;
    if (!settings.contains(key))
        return nullptr;
    if (!member)
        return settings[key];
    return settings[key].is_object() && settings[key].contains(member) ? settings[key][member]
                                                                       : Json(nullptr);
}

QList<RecordedRequest> transcriptUploads(FakeService& service) {
    QList<RecordedRequest> uploads;
    for (const RecordedRequest& r : service.requests())
        if (r.method == "POST" && r.path().endsWith("/transcript-batch"))
            uploads << r;
    return uploads;
}

// The operator's auto-fire mode and save switch are part of the preference
// bundle: the service's answer and the next start of the program bring them
// back as set, and nothing of the transcript goes up while saving is off.
TEST_F(TranscriptionSessionTest, TheAutoFireModeAndTheSaveSwitchOutliveTheAnswerAndARestart) {
    AppSettings settings = appSettings();
    settings.audioInputFile = qv::test::writeSilenceWav(homePath(QStringLiteral("sermon.wav")), 4);
    setAppSettings(settings);
    startProgram();
    signIn();
    const auto state = [&]() -> const TranscriptionState& {
        return container().read(transcriptionControllerProvider);
    };
    const auto user = [&] { return container().read(authNotifierProvider).user; };
    const auto find = [&](const char* name) {
        QWidget* found = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                found = program().root()->findChild<QWidget*>(QString::fromLatin1(name));
                return found && found->isVisible();
            },
            20000))
            << name;
        return found;
    };
    ASSERT_TRUE(waitUntil(
        [&] { return container().notifier(transcriptionControllerProvider).startupDone(); },
        60000));

    auto* autoFire = qobject_cast<console_panels::AutoFireToggle*>(find("autoFireToggle"));
    ASSERT_NE(autoFire, nullptr);
    EXPECT_EQ(autoFire->label(), "Hybrid");
    clickMiddle(autoFire);
    QWidget* save = find("saveTranscriptToggle");
    ASSERT_NE(save, nullptr);
    clickMiddle(save);
    EXPECT_EQ(state().detectionMode, AutoFireMode::auto_);
    EXPECT_TRUE(state().saveTranscript);
    // A save of both, and the user record of its answer.
    ASSERT_TRUE(waitUntil(
        [&] {
            return storedSwitch(user(), "detection", "autoFire") == "auto" &&
                   storedSwitch(user(), "saveTranscript") == true;
        },
        20000));
    const auto bundles = dev.service().requests("PUT", "/api/v1/user/display-settings");
    ASSERT_FALSE(bundles.isEmpty());
    EXPECT_EQ(bundles.back().json()["detection"], Json({{"autoFire", "auto"}}));
    EXPECT_EQ(bundles.back().json()["saveTranscript"], true);
    EXPECT_EQ(state().detectionMode, AutoFireMode::auto_) << "the answer keeps the mode";
    EXPECT_TRUE(state().saveTranscript);
    EXPECT_EQ(autoFire->label(), "Auto");

    clickMiddle(save);
    ASSERT_TRUE(waitUntil([&] { return storedSwitch(user(), "saveTranscript") == false; }, 20000));
    EXPECT_FALSE(state().saveTranscript);
    EXPECT_EQ(state().detectionMode, AutoFireMode::auto_);

    restartProgram();
    auto& controller = container().notifier(transcriptionControllerProvider);
    ASSERT_TRUE(waitUntil([&] { return controller.startupDone(); }, 60000));
    EXPECT_EQ(state().detectionMode, AutoFireMode::auto_);
    EXPECT_FALSE(state().saveTranscript);
    autoFire = qobject_cast<console_panels::AutoFireToggle*>(find("autoFireToggle"));
    ASSERT_NE(autoFire, nullptr);
    EXPECT_EQ(autoFire->label(), "Auto");

    run(controller.start());
    ASSERT_TRUE(waitUntil([&] { return !state().transcriptLines.isEmpty(); }, 20000));
    run(controller.stop());
    EXPECT_TRUE(transcriptUploads(dev.service()).isEmpty()) << "saving is off";
}

// After sign-out the program asks the service for nothing of the operator's:
// the pages still showing at that moment rebuild nothing that asks for the
// speech key, the Bible versions or the notes.
TEST_F(TranscriptionSessionTest, AfterSignOutNothingUserBoundIsAskedFor) {
    startProgram();
    signIn();
    ASSERT_TRUE(waitUntil(
        [&] { return container().notifier(transcriptionControllerProvider).startupDone(); },
        60000));
    // What the signed-in console loads has arrived.
    ASSERT_TRUE(requestsStopped(dev.service()));
    const int before = dev.service().requestCount();

    run(container().notifier(authNotifierProvider).signOut());
    router::Router& router = program().root()->router();
    ASSERT_TRUE(waitUntil([&] { return router.path() == QLatin1String("/login"); }, 20000));
    // Time for anything rebuilt at the sign-out to ask.
    waitUntil([] { return false; }, 1500);
    const QStringList userBound{"/api/v1/config/stt-key", "/api/v1/bible-versions",
                                "/api/v1/sessions",       "/api/v1/notes",
                                "/api/v1/user",           "/api/v1/studio/transcripts"};
    QStringList everything;
    QStringList asked;
    const auto requests = dev.service().requests();
    for (int i = before; i < requests.size(); ++i) {
        const QString path = QString::fromLatin1(requests[i].path());
        everything << QString::fromLatin1(requests[i].method) + " " + path;
        if (userBound.contains(path))
            asked << path;
    }
    EXPECT_EQ(asked, QStringList()) << everything.join(", ").toStdString();
    if (container().exists(transcriptionControllerProvider))
        EXPECT_FALSE(container().notifier(transcriptionControllerProvider).isSignedIn());
}

// Every page of the signed-in shell opened, then a sign-out: none of the
// pages still standing at that moment (the presenter, the follow display,
// the studio, the administration pages, the profile) makes the program ask
// for the realtime configuration, the speech key or anything else of the
// operator's.
TEST_F(TranscriptionSessionTest, AfterSignOutNoOpenPageAsksForTheRealtimeConfiguration) {
    startProgram();
    signIn();
    ASSERT_TRUE(waitUntil(
        [&] { return container().notifier(transcriptionControllerProvider).startupDone(); },
        60000));
    router::Router& router = program().root()->router();
    for (const char* path : {"/follow/display", "/studio", "/admin/people", "/admin/events",
                             "/profile", "/presenter"}) {
        router.go(QString::fromLatin1(path));
        ASSERT_TRUE(waitUntil([&] { return router.path() == QLatin1String(path); }, 20000)) << path;
        // What the page asks for when it opens has gone out and come back.
        ASSERT_TRUE(requestsStopped(dev.service())) << path;
    }
    ASSERT_FALSE(dev.service().requests("GET", "/api/v1/config/realtime").isEmpty())
        << "the open pages hold a realtime connection";
    const int before = dev.service().requestCount();

    run(container().notifier(authNotifierProvider).signOut());
    ASSERT_TRUE(waitUntil([&] { return router.path() == QLatin1String("/login"); }, 20000));
    waitUntil([] { return false; }, 2000);
    const QStringList userBound{"/api/v1/config/realtime",
                                "/api/v1/config/stt-key",
                                "/api/v1/bible-versions",
                                "/api/v1/notes",
                                "/api/v1/user",
                                "/api/v1/admin/users",
                                "/api/v1/admin/system",
                                "/api/v1/broadcasting/auth",
                                "/api/v1/studio/transcripts"};
    QStringList everything;
    QStringList asked;
    const auto requests = dev.service().requests();
    for (int i = before; i < requests.size(); ++i) {
        const QString path = QString::fromLatin1(requests[i].path());
        everything << QString::fromLatin1(requests[i].method) + " " + path;
        if (userBound.contains(path))
            asked << path;
    }
    EXPECT_EQ(asked, QStringList()) << everything.join(", ").toStdString();
}

// Signing out and in again in one run keeps local detection: the new
// operator's controller finds the built-in King James text again.
TEST_F(TranscriptionSessionTest, LocalDetectionOutlivesASignOutAndTheNextSignIn) {
    startProgram();
    signIn();
    ASSERT_TRUE(waitUntil(
        [&] { return container().notifier(transcriptionControllerProvider).startupDone(); },
        60000));
    ASSERT_TRUE(container().notifier(transcriptionControllerProvider).localKjvVersionId());

    run(container().notifier(authNotifierProvider).signOut());
    signIn();
    auto& again = container().notifier(transcriptionControllerProvider);
    ASSERT_TRUE(again.isSignedIn());
    ASSERT_TRUE(waitUntil([&] { return again.startupDone(); }, 60000));
    EXPECT_TRUE(again.localKjvVersionId()) << "the built-in text was found again";
}

} // namespace
} // namespace qv::test
