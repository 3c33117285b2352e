#include "program_fixture.h"

#include "core/settings/app_settings.h"
#include "features/transcription/transcript_stream.h"
#include "features/transcription/transcription_controller.h"
#include "support/fake_service.h"
#include "support/fake_stt_server.h"
#include "support/test_util.h"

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

} // namespace
} // namespace qv::test
