#include "features/notes/notes_controller.h"

namespace qv::notes {

NotesState NotesController::build(state::Ref&) {
    return {};
}

const state::NotifierProvider<NotesController> notesControllerProvider("notesControllerProvider");

} // namespace qv::notes
