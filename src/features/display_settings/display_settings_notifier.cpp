/*
 * Holds the current display settings, derived from the user's stored preferences. A change through
 * update also schedules a save; one through applyRemote only notes the change with the writer.
 */
#include "features/display_settings/display_settings_notifier.h"

#include "base/log/debug_print.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/preferences/display_settings_writer.h"

namespace qv::display_settings {

namespace {

// The pointer leads into the given auth state and must not outlive it. Null means no user, no
// bundle or no "verses" object.
const Json* versesEntry(const AuthState& auth) {
    if (!auth.user || !auth.user->displaySettings)
        return nullptr;
    const Json& bundle = *auth.user->displaySettings;
    auto it = bundle.find("verses");
    return it != bundle.end() && it->is_object() ? &*it : nullptr;
}

} // namespace

DisplaySettings DisplaySettingsNotifier::build(state::Ref& ref) {
    const AuthState& auth = ref.watch(authNotifierProvider);
    const Json* entry = versesEntry(auth);
    if (!entry)
        return DisplaySettings::defaults();
    // One value of the wrong kind discards the whole entry, not just that key.
    try {
        return DisplaySettings::fromJson(*entry);
    } catch (const std::exception& e) {
        debugPrint(QStringLiteral("Display settings parse failed, using defaults: ") +
                   QString::fromUtf8(e.what()));
        return DisplaySettings::defaults();
    }
}

void DisplaySettingsNotifier::update(DisplaySettings settings) {
    setState(std::move(settings));
    ref().notifier(displaySettingsWriterProvider).schedule();
}

void DisplaySettingsNotifier::applyRemote(DisplaySettings settings) {
    ref().notifier(displaySettingsWriterProvider).noteChange();
    // The flag is true only while setState runs, so code called from within it can tell a remote
    // change from a local one.
    applyingRemote = true;
    setState(std::move(settings));
    applyingRemote = false;
}

QCoro::Task<> DisplaySettingsNotifier::flushNow() {
    co_await ref().notifier(displaySettingsWriterProvider).flushNow();
}

const state::NotifierProvider<DisplaySettingsNotifier>
    displaySettingsNotifierProvider("displaySettingsNotifierProvider");

} // namespace qv::display_settings
