#pragma once

// Stands in for the transcription controller until live transcription lands: it holds no session,
// and sign-out already resets it.

#include "platform/state/providers.h"

namespace qv::transcription {

struct TranscriptionState {};

class TranscriptionController : public state::Notifier<TranscriptionState> {
public:
    TranscriptionState build(state::Ref& ref) override;
};

extern const state::NotifierProvider<TranscriptionController> transcriptionControllerProvider;

} // namespace qv::transcription
