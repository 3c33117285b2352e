#pragma once

// Stands in for the notes controller until notes land: it loads nothing, and sign-out already
// resets it.

#include "platform/state/providers.h"

namespace qv::notes {

struct NotesState {};

class NotesController : public state::Notifier<NotesState> {
public:
    NotesState build(state::Ref& ref) override;
};

extern const state::NotifierProvider<NotesController> notesControllerProvider;

} // namespace qv::notes
