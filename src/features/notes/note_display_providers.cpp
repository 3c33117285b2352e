#include "features/notes/note_display_providers.h"

namespace qv::notes {

const state::StateProvider<std::optional<NoteDisplay>>
    previewNoteTextProvider("previewNoteTextProvider", std::nullopt);
const state::StateProvider<std::optional<NoteDisplay>> liveNoteTextProvider("liveNoteTextProvider",
                                                                            std::nullopt);

} // namespace qv::notes
