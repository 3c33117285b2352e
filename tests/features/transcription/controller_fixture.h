/*
 * Runs a real transcription controller inside a provider container whose outer dependencies are
 * replaced: recorders, permission, outbox, Bible versions, wake lock and both servers. The
 * constructor does all the replacing and signs the user in, and the controller is built only
 * later, when settleStartup() or startListening() first reads it. A test then speaks through the
 * fake speech server and looks at the state, the queued telemetry and the requests the service
 * received. Flags and overrides of a test's own must therefore be set before the controller is
 * read.
 */
#pragma once

#include "core/services/auth/auth_test_fixture.h"
#include "core/services/persistence/preferences.h"
#include "core/services/persistence/preferences_provider.h"
#include "core/services/preferences/display_settings_writer.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "core/services/wakelock/wakelock_manager.h"
#include "features/bibles/bible_versions_providers.h"
#include "features/transcription/audio_providers.h"
#include "features/transcription/session_usage_notifier.h"
#include "features/transcription/transcript_outbox_store.h"
#include "features/transcription/transcription_controller.h"
#include "platform/audio/file_audio_recorder.h"
#include "platform/audio/qt_audio_recorder.h"
#include "support/fake_audio_recorder.h"
#include "support/fake_permission_service.h"
#include "support/fake_stt_server.h"
#include "support/recording_wake_lock.h"
#include "support/wav_file.h"

#include <QFile>
#include <QTemporaryDir>

namespace qv::test {

// A signed-in operator whose controller talks to the fake service and the
// fake speech-to-text server over loopback, records from a WAV file, and
// keeps its preferences in memory.
class SttServerHolder {
protected:
    // Kept in a base class of its own, listed before AuthFixture: bases are built in that order
    // and destroyed in reverse, so the server is up before the container exists and is still there
    // while the container goes away.
    FakeSttServer stt;
};

class ControllerFixture : public SttServerHolder, public AuthFixture {
protected:
    ControllerFixture() {
        AppSettings settings = appSettings();
        // Only the address changes in a copy of the current settings, and it is set before the
        // controller is built.
        settings.speechToTextUrl = stt.url();
        setAppSettings(settings);
        WakelockManager::setPlatformForTests(wakeLock);
        permissions->status = audio::PermissionStatus::granted;
        permissions->requestAnswer = audio::PermissionStatus::granted;
        writeWav();
        container.overrideWith(transcription::permissionServiceProvider, permissionOverride);
        container.overrideWith(transcription::audioRecorderFactoryProvider, recorderOverride);
        container.overrideWith(bibles::localBibleVersionsProvider, noLocalVersions);
        container.overrideWith(transcription::transcriptOutboxStoreProvider, outboxOverride);
        service.on("GET", "/api/v1/config/stt-key", FakeResponse::json({{"key", "abc123"}}));
        // The id given here is the one ends() looks for; a test that answers with another id has
        // to query that session's path itself.
        service.on(
            "POST", "/api/v1/sessions",
            FakeResponse::json(
                201, {{"session", {{"id", "sess-1"}, {"started_at", "2026-12-14T09:00:00Z"}}}}));
        // The star covers what is posted below a session, such as its end, whatever the session's
        // id.
        service.on("POST", "/api/v1/sessions/*", FakeResponse::json({{"ok", true}}));
        service.on("POST", "/api/v1/client-events", FakeResponse::json({{"ok", true}}));
        // An empty list means the service finds nothing, unless a test registers another answer.
        service.on("POST", "/api/v1/detect-gemini",
                   FakeResponse::json({{"detections", Json::array()}}));
        // After the restore from the (empty) keyring, which would sign out.
        EXPECT_TRUE(waitInitialized());
        auth().setState(AuthState::signedIn(User::fromJson(userJson())));
    }
    // The wake lock platform is set through a static function and would outlive this fixture, so
    // it is cleared for the tests that follow.
    ~ControllerFixture() override { WakelockManager::setPlatformForTests(nullptr); }

    transcription::TranscriptionController& controller() {
        return container.notifier(transcription::transcriptionControllerProvider);
    }
    // Reads the state anew on each call, so a wait has to call it inside its condition.
    const transcription::TranscriptionState& txState() {
        return container.read(transcription::transcriptionControllerProvider);
    }
    // Builds the controller and lets its start-up sequence run.
    void settleStartup() {
        container.read(transcription::transcriptionControllerProvider);
        // A failed ASSERT leaves only this helper, not the test that called it. A caller that must
        // stop there wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntil([&] { return controller().startupDone(); }));
    }
    void startListening() {
        settleStartup();
        run(controller().start());
        ASSERT_TRUE(txState().isListening);
        ASSERT_TRUE(stt.waitForConnections(int(stt.connections().size())));
    }
    // Sees only the events still queued in the logger, in queue order; an event without a name
    // counts as having an empty one.
    std::vector<Json> telemetry(const char* name) {
        std::vector<Json> found;
        for (const Json& e : container.read(clientEventLoggerProvider)->queued())
            if (e.value("name", std::string()) == name)
                found.push_back(e);
        return found;
    }
    QList<RecordedRequest> ends() const {
        return service.requests("POST", QStringLiteral("/api/v1/sessions/sess-1/end"));
    }
    int keyFetches() const {
        return int(service.requests("GET", QStringLiteral("/api/v1/config/stt-key")).size());
    }

    // 0.3 s of a rising sawtooth, 16 kHz mono.
    void writeWav() {
        // 4800 samples at 16000 a second make the 0.3 s. The value climbs by 97 from -15000 and
        // wraps about every 309 samples: sample 309 is 14973 and sample 310 is -14930, always
        // within 16 bits. The bytes are appended to pcm, so a second call would double the sound.
        for (int i = 0; i < 4800; ++i) {
            const qint16 sample = qint16((i * 97) % 30000 - 15000);
            // Low byte first, as WAV stores its samples: -15000 is 0xC568 and is written as 68,
            // then C5.
            pcm.append(char(sample & 0xff));
            pcm.append(char((sample >> 8) & 0xff));
        }
        // The full name is needed, because the member function of the same name hides the free
        // one.
        qv::test::writeWav(dir.filePath("sermon.wav"), pcm);
    }

    QTemporaryDir dir;
    QByteArray pcm;
    bool useFakeAudio = false;
    // The system's microphones through Qt, as the program records.
    bool useQtAudio = false;
    FakeAudioSystem audioSystem;
    std::shared_ptr<RecordingWakeLock> wakeLock = std::make_shared<RecordingWakeLock>();
    // What the transcript buffer keeps on this computer, for this case alone.
    std::shared_ptr<transcription::MemoryTranscriptOutboxStore> outbox =
        std::make_shared<transcription::MemoryTranscriptOutboxStore>();
    // Hands out the same store the fixture holds, so a test can inspect what the controller kept.
    // The explicit conversion gives the lambda the interface type as its return type.
    state::Provider<std::shared_ptr<transcription::TranscriptOutboxStore>> outboxOverride{
        "testOutbox", [this](state::Ref&) {
            return std::shared_ptr<transcription::TranscriptOutboxStore>(outbox);
        }};
    std::shared_ptr<FakePermissionService> permissions = std::make_shared<FakePermissionService>();
    state::Provider<std::shared_ptr<audio::PermissionService>> permissionOverride{
        "testPermissions",
        [this](state::Ref&) { return std::shared_ptr<audio::PermissionService>(permissions); }};
    // The flags are read when this function runs, not when the fixture is built. The fake system
    // wins if both are set, and with neither the WAV file is played.
    state::Provider<audio::AudioRecorderFactory> recorderOverride{
        "testRecorders", [this](state::Ref&) {
            if (useFakeAudio)
                return audioSystem.factory();
            if (useQtAudio)
                return audio::AudioRecorderFactory([]() -> std::unique_ptr<audio::AudioRecorder> {
                    return std::make_unique<audio::QtAudioRecorder>();
                });
            // The path is copied into the factory, which then needs nothing from the fixture to
            // make a recorder.
            const QString path = dir.filePath("sermon.wav");
            return audio::AudioRecorderFactory([path]() -> std::unique_ptr<audio::AudioRecorder> {
                return std::make_unique<audio::FileAudioRecorder>(
                    path, audio::FileAudioRecorder::Pace::Fast);
            });
        }};
    // Uses nothing of a fixture, so one static provider serves all of them. A derived fixture that
    // needs a Bible text overrides the versions again in its own constructor, which runs after
    // this one's.
    static inline state::FutureProvider<bibles::BibleVersionList> noLocalVersions{
        "noLocalVersions",
        [](state::Ref&) -> QCoro::Task<bibles::BibleVersionList> { co_return {}; }};
};

} // namespace qv::test
