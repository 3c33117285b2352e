#include "core/providers/theme_mode_notifier.h"

#include "base/json/json.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/preferences/display_settings_writer.h"

namespace qv {

QString themeModeName(ThemeMode mode) {
    return mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

ThemeMode themeModeFromName(const QString& name) {
    return name == QLatin1String("light") ? ThemeMode::light : ThemeMode::dark;
}

ThemeMode ThemeModeNotifier::build(state::Ref& ref) {
    const AuthState& auth = ref.watch(authNotifierProvider);
    ThemeMode fromRecord = ThemeMode::dark;
    std::optional<QString> userId;
    if (auth.user) {
        userId = auth.user->id;
        if (const auto& settings = auth.user->displaySettings)
            if (auto theme = jsonString(*settings, "theme"))
                fromRecord = themeModeFromName(*theme);
    }
    const bool sameUser = userId && userId == userId_;
    userId_ = userId;
    if (unsaved_) {
        if (sameUser && fromRecord != *unsaved_)
            return *unsaved_;
        unsaved_.reset();
    }
    return fromRecord;
}

void ThemeModeNotifier::toggle() {
    set(state() == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
}

void ThemeModeNotifier::set(ThemeMode mode) {
    if (mode == state())
        return;
    unsaved_ = mode;
    setState(mode);
    ref().notifier(qv::displaySettingsWriterProvider).schedule();
}

void ThemeModeNotifier::applyRemote(ThemeMode mode) {
    if (mode == state())
        return;
    unsaved_.reset();
    ref().notifier(qv::displaySettingsWriterProvider).noteChange();
    applyingRemote = true;
    setState(mode);
    applyingRemote = false;
}

const state::NotifierProvider<ThemeModeNotifier>
    themeModeNotifierProvider("themeModeNotifierProvider");

} // namespace qv
