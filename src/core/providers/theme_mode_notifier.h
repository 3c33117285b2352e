#pragma once

#include "platform/state/providers.h"

#include <QString>
#include <memory>
#include <optional>

namespace qv {

enum class ThemeMode { light, dark };

// Light or dark. It starts from the signed-in user's preference bundle
// ("theme") and starts over whenever the sign-in state changes; local changes
// ask the preference writer to save the bundle.
//
// The device also keeps the look at once in its local preferences: the
// bundle goes out only after the writer's pause, and a program closed within
// it would otherwise come back in the old look. A look chosen here and not yet
// seen in a user record is used at the next start and sent again; until an
// account is known the device's last look is shown.
class ThemeModeNotifier : public state::Notifier<ThemeMode> {
public:
    // The look last shown on this device ("light" or "dark").
    static constexpr const char* kLocalModeKey = "quorvantis_theme_mode";
    // The account whose look was chosen here and not yet seen in its record.
    static constexpr const char* kUnsavedForKey = "quorvantis_theme_mode_unsaved_for";

    ThemeModeNotifier();
    ~ThemeModeNotifier() override;

    ThemeMode build(state::Ref& ref) override;

    void toggle();
    void set(ThemeMode mode);
    // A mode from another device: set without saving or publishing it back.
    void applyRemote(ThemeMode mode);

    // Raised only while applyRemote changes the state.
    bool applyingRemote = false;

private:
    void keepLocally(ThemeMode mode, const std::optional<QString>& unsavedFor);

    // A local change not yet seen in a user record (see FontScale).
    std::optional<ThemeMode> unsaved_;
    std::optional<QString> userId_;
    std::shared_ptr<bool> alive_;
};

// "dark" for the dark mode, "light" otherwise (the preference bundle's form).
QString themeModeName(ThemeMode mode);
// "light" gives light; anything else dark.
ThemeMode themeModeFromName(const QString& name);

extern const state::NotifierProvider<ThemeModeNotifier> themeModeNotifierProvider;

} // namespace qv
