/*
 * Hides the choice of audio source behind a factory and a permission service, so that callers hold
 * only the abstract types.
 */
#include "features/transcription/audio_providers.h"

#include "core/settings/app_settings.h"
#include "platform/audio/file_audio_recorder.h"
#include "platform/audio/permission_service.h"
#include "platform/audio/qt_audio_recorder.h"

namespace qv::transcription {

const state::Provider<audio::AudioRecorderFactory>
    audioRecorderFactoryProvider("audioRecorderFactoryProvider", [](state::Ref&) {
        // Read once, when the provider builds its value: each recorder this factory makes gets the
        // same source, and a later change of the setting does not reach it.
        const QString file = appSettings().audioInputFile;
        return audio::AudioRecorderFactory([file]() -> std::unique_ptr<audio::AudioRecorder> {
            if (!file.isEmpty())
                return std::make_unique<audio::FileAudioRecorder>(file);
            return std::make_unique<audio::QtAudioRecorder>();
        });
    });

const state::Provider<std::shared_ptr<audio::PermissionService>>
    permissionServiceProvider("permissionServiceProvider", [](state::Ref&) {
        return std::shared_ptr<audio::PermissionService>(
            std::make_shared<audio::SystemPermissionService>());
    });

} // namespace qv::transcription
