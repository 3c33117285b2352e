#include "features/transcription/transcription_controller.h"

#include "base/async/spawn.h"
#include "core/services/auth/signed_in_session.h"
#include "features/transcription/detect_metrics_buffer.h"
#include "features/transcription/transcript_save_buffer.h"
#include "features/transcription/transcription_timer.h"
#include "platform/lifecycle/app_lifecycle.h"

namespace qv::transcription {

TranscriptionState TranscriptionController::build(state::Ref& ref) {
    bindToSignedInSession(ref);
    if (!lifecycleListener_)
        _watchLifecycle(AppLifecycle::instance());
    ref.onDispose([this] { lifecycleListener_.reset(); });
    return {};
}

void TranscriptionController::_watchLifecycle(AppLifecycle& lifecycle) {
    lifecycleListener_ = std::make_unique<QObject>();
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged, lifecycleListener_.get(),
                     [this](AppLifecycleState state) {
                         if (!mounted())
                             return;
                         if (state == AppLifecycleState::resumed)
                             _onAppVisible();
                         else if (state == AppLifecycleState::hidden ||
                                  state == AppLifecycleState::paused)
                             _onAppHidden();
                     });
}

void TranscriptionController::_onAppVisible() {
    // Another part of the program may have ended or started the session
    // while the window was away.
    spawn(ref().notifier(transcriptionTimerProvider).rehydrate());
}

void TranscriptionController::_onAppHidden() {
    // The window may not come back (a closed laptop): upload what is buffered.
    spawn(ref().read(detectMetricsBufferProvider)->flushNow());
    spawn(ref().read(transcriptSaveBufferProvider)->flushNow());
}

const state::NotifierProvider<TranscriptionController>
    transcriptionControllerProvider("transcriptionControllerProvider");

} // namespace qv::transcription
