#include "features/transcription/transcription_feature.h"

#include "core/registry/feature_registry.h"
#include "core/services/auth/auth_notifier.h"
#include "features/transcription/transcription_controller.h"

namespace qv::transcription {

namespace {

// The controller's own values once it exists. A bundle sent before the
// controller was ever made carries what it would start with, the stored
// values, rather than making it (which asks for the microphone).
TranscriptionState current(state::Ref& ref) {
    state::Container& container = ref.container();
    if (container.exists(transcriptionControllerProvider))
        return container.read(transcriptionControllerProvider);
    const std::optional<User>& user = container.read(authNotifierProvider).user;
    TranscriptionState stored;
    stored.detectionMode = storedAutoFireMode(user);
    stored.saveTranscript = storedSaveTranscript(user);
    return stored;
}

} // namespace

void registerFeature(registry::FeatureRegistry& registry) {
    registry.addBundleOwner({"detection", "autoFire"}, [](state::Ref& ref) -> Json {
        return toStd(autoFireModeName(current(ref).detectionMode));
    });
    registry.addBundleOwner({"saveTranscript"},
                            [](state::Ref& ref) -> Json { return current(ref).saveTranscript; });
}

} // namespace qv::transcription
