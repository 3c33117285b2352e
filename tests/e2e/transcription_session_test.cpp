#include "program_fixture.h"

#include "core/settings/app_settings.h"
#include "features/transcription/transcript_stream.h"
#include "features/transcription/transcription_controller.h"
#include "features/verses/verses_controller.h"
#include "support/fake_service.h"
#include "support/fake_stt_server.h"
#include "support/task_probe.h"
#include "support/test_util.h"

#include <QElapsedTimer>
#include <QFile>

namespace qv::test {
namespace {

using namespace transcription;

using TranscriptionSessionTest = ProgramFixture;

// A WAV of silence: the development service's speech stand-in answers any
// audio with its sermon, a word per 0.3 s received.
QString writeSilence(const QString& path, int seconds) {
    const quint32 bytes = quint32(seconds) * 32000;
    QByteArray wav("RIFF");
    auto le32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    auto le16 = [&wav](quint16 v) {
        wav.append(char(v & 0xff));
        wav.append(char(v >> 8));
    };
    le32(36 + bytes);
    wav += "WAVEfmt ";
    le32(16);
    le16(1);
    le16(1);
    le32(16000);
    le32(32000);
    le16(2);
    le16(16);
    wav += "data";
    le32(bytes);
    wav += QByteArray(int(bytes), '\0');
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(wav);
    return path;
}

// Signed in, the operator starts a session that records from a file: the
// audio reaches the speech service unchanged, the transcript comes back as
// chunks and lines, and stopping ends the session on the service.
TEST_F(TranscriptionSessionTest, AFileRecordingStreamsToSpeechAndTheTranscriptComesBack) {
    AppSettings settings = appSettings();
    settings.audioInputFile = writeSilence(homePath(QStringLiteral("sermon.wav")), 4);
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
    settings.audioInputFile = writeSilence(homePath(QStringLiteral("sermon.wav")), 12);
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
    EXPECT_EQ(detections.front()["source"], "local");
    EXPECT_EQ(detections.front()["verified"], true);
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
        [&] { return container().notifier(transcriptionControllerProvider).startupDone(); }));
}

// A speech service that hangs up on every connection is retried after
// growing waits, not in a tight loop, and the session stays up.
TEST_F(TranscriptionSessionTest, AServiceThatHangsUpAtOnceIsNotHammered) {
    AppSettings settings = appSettings();
    settings.audioInputFile = writeSilence(homePath(QStringLiteral("sermon.wav")), 4);
    setAppSettings(settings);
    startProgram();
    signIn();
    auto& controller = container().notifier(transcriptionControllerProvider);
    ASSERT_TRUE(waitUntil([&] { return controller.startupDone(); }, 60000));
    dev.speech().setMode(FakeSttServer::Mode::CloseAtOnce);
    run(controller.start());
    // Waits of 1 and 2 s after the first two short connections.
    ASSERT_TRUE(waitUntil([&] { return dev.speech().handshakes() >= 3; }, 10000));
    waitUntil([] { return false; }, 1500);
    EXPECT_LE(dev.speech().handshakes(), 4) << "no reconnect storm";
    EXPECT_TRUE(container().read(transcriptionControllerProvider).isListening);
    run(controller.stop());
}

// The operator stops while the speech service still holds the handshake:
// the start ends at once and a new start goes through.
TEST_F(TranscriptionSessionTest, StoppingWhileConnectingIsPrompt) {
    AppSettings settings = appSettings();
    settings.audioInputFile = writeSilence(homePath(QStringLiteral("sermon.wav")), 4);
    setAppSettings(settings);
    startProgram();
    signIn();
    auto& controller = container().notifier(transcriptionControllerProvider);
    ASSERT_TRUE(waitUntil([&] { return controller.startupDone(); }, 60000));
    dev.speech().setHandshakeDelayMs(60'000);
    const auto starting = launch(controller.start());
    ASSERT_TRUE(waitUntil([&] { return dev.speech().handshakes() == 1; }));
    QElapsedTimer elapsed;
    elapsed.start();
    run(controller.stop());
    ASSERT_TRUE(starting->wait(3000));
    EXPECT_LT(elapsed.elapsed(), 3000) << "not the 10 s connection time-out";
    EXPECT_EQ(dev.service().requests("POST", "/api/v1/sessions/dev-session-1/end").size(), 1);

    dev.speech().setHandshakeDelayMs(0);
    run(controller.start());
    EXPECT_TRUE(container().read(transcriptionControllerProvider).isListening);
    run(controller.stop());
}

} // namespace
} // namespace qv::test
