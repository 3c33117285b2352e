#pragma once

// The transcription controller: for now it only keeps the session's buffers and
// timer in step with the application's lifecycle; the session itself comes
// with the controller proper. Sign-out already resets it.

#include "platform/state/providers.h"

#include <QObject>
#include <memory>

namespace qv {
class AppLifecycle;
}

namespace qv::transcription {

struct TranscriptionState {};

class TranscriptionController : public state::Notifier<TranscriptionState> {
public:
    TranscriptionState build(state::Ref& ref) override;

private:
    void _watchLifecycle(AppLifecycle& lifecycle);
    void _onAppVisible();
    void _onAppHidden();

    // Owns the lifecycle connection: it goes with the controller.
    std::unique_ptr<QObject> lifecycleListener_;
};

extern const state::NotifierProvider<TranscriptionController> transcriptionControllerProvider;

} // namespace qv::transcription
