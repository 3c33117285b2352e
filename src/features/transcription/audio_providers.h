#pragma once

#include "platform/audio/audio_recorder.h"
#include "platform/state/providers.h"

#include <memory>

namespace qv::audio {
class PermissionService;
}

namespace qv::transcription {

// Makes the recorders of the run: the microphones through Qt Multimedia, or,
// when the settings name an audio file, that file played at real-time pace.
extern const state::Provider<audio::AudioRecorderFactory> audioRecorderFactoryProvider;

// The platform's microphone permission.
extern const state::Provider<std::shared_ptr<audio::PermissionService>> permissionServiceProvider;

} // namespace qv::transcription
