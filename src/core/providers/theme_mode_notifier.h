#pragma once

#include "platform/state/providers.h"

#include <QString>
#include <optional>

namespace qv {

enum class ThemeMode { light, dark };

// Light or dark. It starts from the signed-in user's preference bundle
// ("theme") and starts over whenever the sign-in state changes; local changes
// ask the preference writer to save the bundle.
class ThemeModeNotifier : public state::Notifier<ThemeMode> {
public:
    ThemeMode build(state::Ref& ref) override;

    void toggle();
    void set(ThemeMode mode);
    // A mode from another device: set without saving or publishing it back.
    void applyRemote(ThemeMode mode);

    // Raised only while applyRemote changes the state.
    bool applyingRemote = false;

private:
    // A local change not yet seen in a user record (see FontScale).
    std::optional<ThemeMode> unsaved_;
    std::optional<QString> userId_;
};

// "dark" for the dark mode, "light" otherwise (the preference bundle's form).
QString themeModeName(ThemeMode mode);
// "light" gives light; anything else dark.
ThemeMode themeModeFromName(const QString& name);

extern const state::NotifierProvider<ThemeModeNotifier> themeModeNotifierProvider;

} // namespace qv
