#include "features/presenter/presenter_layout.h"

#include "core/log/debug_print.h"
#include "features/display_settings/display_settings_writer.h"

namespace qv::presenter {

PresenterLayoutState PresenterLayout::build(state::Ref&) {
    return {};
}

void PresenterLayout::resetToDefaults() {
    setState(PresenterLayoutState{});
    ref().notifier(display_settings::displaySettingsWriterProvider).schedule();
    debugPrint(QStringLiteral("Presenter layout reset to defaults"));
}

const state::NotifierProvider<PresenterLayout> presenterLayoutProvider("presenterLayoutProvider");

} // namespace qv::presenter
