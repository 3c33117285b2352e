#include "features/notes/notes_controller.h"

#include "core/services/auth/signed_in_session.h"

namespace qv::notes {

NotesState NotesController::build(state::Ref& ref) {
    bindToSignedInSession(ref);
    return {};
}

const state::NotifierProvider<NotesController> notesControllerProvider("notesControllerProvider");

} // namespace qv::notes
