#pragma once

// Stands in for the writer of the user's preference bundle until display
// settings land: it only counts the saves asked of it, so that the preference
// owners can be built and checked against it.

#include "platform/state/providers.h"

namespace qv {

struct DisplaySettingsWriterState {
    // How many times a save was asked for.
    int scheduled = 0;
};

class DisplaySettingsWriter : public state::Notifier<DisplaySettingsWriterState> {
public:
    DisplaySettingsWriterState build(state::Ref& ref) override;
    // Asks for the bundle to be saved after the writer's pause.
    void schedule();
};

extern const state::NotifierProvider<DisplaySettingsWriter> displaySettingsWriterProvider;

} // namespace qv
