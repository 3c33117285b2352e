#pragma once

// The note (or one block of it) in preview and on air. The notes panel and
// the verses controller's stageNoteText put notes here; every verse-side
// change of the controller empties them.

#include "base/json/json.h"
#include "platform/state/providers.h"

#include <QString>
#include <optional>

namespace qv::notes {

// A note, or one block of it, as shown in preview, live and on followers.
struct NoteDisplay {
    QString noteId;
    QString title;
    // The rich-text document (delta operations) of what is shown.
    Json delta = Json::array();
};

extern const state::StateProvider<std::optional<NoteDisplay>> previewNoteTextProvider;
extern const state::StateProvider<std::optional<NoteDisplay>> liveNoteTextProvider;

} // namespace qv::notes
