#pragma once

#include "features/display_settings/display_settings.h"
#include "platform/state/providers.h"

#include <QCoro/QCoroTask>

namespace qv::display_settings {

// The current look of the live screen. It is read again from the signed-in
// user's record at every change of the sign-in state (the answers to the
// bundle's saves included): factory defaults without a user or a readable
// "verses" entry.
class DisplaySettingsNotifier : public state::Notifier<DisplaySettings> {
public:
    DisplaySettings build(state::Ref& ref) override;
    // Sets the look and asks for the preference bundle to be saved.
    void update(DisplaySettings settings);
    // A look from another device of the user: set, never saved back.
    void applyRemote(DisplaySettings settings);
    // Sends the bundle now; failures reach the caller.
    QCoro::Task<> flushNow();

    // Raised only while applyRemote changes the state.
    bool applyingRemote = false;
};

extern const state::NotifierProvider<DisplaySettingsNotifier> displaySettingsNotifierProvider;

} // namespace qv::display_settings
