#include "core/services/preferences/display_settings_writer.h"

namespace qv {

DisplaySettingsWriterState DisplaySettingsWriter::build(state::Ref&) {
    return {};
}

void DisplaySettingsWriter::schedule() {
    setState(DisplaySettingsWriterState{state().scheduled + 1});
}

const state::NotifierProvider<DisplaySettingsWriter>
    displaySettingsWriterProvider("displaySettingsWriterProvider");

} // namespace qv
