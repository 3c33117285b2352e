/*
 * Keeps a counter that schedule() raises by one, so each request for a save shows up as a changed
 * state value.
 */
#include "features/display_settings/display_settings_writer.h"

namespace qv::display_settings {

DisplaySettingsWriterState DisplaySettingsWriter::build(state::Ref&) {
    return {};
}

void DisplaySettingsWriter::schedule() {
    setState(DisplaySettingsWriterState{state().scheduled + 1});
}

const state::NotifierProvider<DisplaySettingsWriter>
    displaySettingsWriterProvider("displaySettingsWriterProvider");

} // namespace qv::display_settings
