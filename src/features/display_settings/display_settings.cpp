#include "features/display_settings/display_settings.h"

namespace qv::display_settings {

DisplaySettings DisplaySettingsNotifier::build(state::Ref&) {
    return DisplaySettings{};
}

void DisplaySettingsNotifier::update(DisplaySettings settings) {
    setState(std::move(settings));
}

const state::NotifierProvider<DisplaySettingsNotifier>
    displaySettingsNotifierProvider("displaySettingsNotifierProvider");

} // namespace qv::display_settings
