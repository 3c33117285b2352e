#include "features/transcription/transcription_controller.h"

namespace qv::transcription {

TranscriptionState TranscriptionController::build(state::Ref&) {
    return {};
}

const state::NotifierProvider<TranscriptionController>
    transcriptionControllerProvider("transcriptionControllerProvider");

} // namespace qv::transcription
