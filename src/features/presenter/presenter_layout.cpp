#include "features/presenter/presenter_layout.h"

#include "core/services/auth/signed_in_session.h"

#include "base/log/debug_print.h"
#include "core/services/preferences/display_settings_writer.h"

namespace qv::presenter {

PresenterLayoutState PresenterLayout::build(state::Ref& ref) {
    bindToSignedInSession(ref);
    return {};
}

void PresenterLayout::resetToDefaults() {
    setState(PresenterLayoutState{});
    ref().notifier(qv::displaySettingsWriterProvider).schedule();
    debugPrint(QStringLiteral("Presenter layout reset to defaults"));
}

const state::NotifierProvider<PresenterLayout> presenterLayoutProvider("presenterLayoutProvider");

} // namespace qv::presenter
