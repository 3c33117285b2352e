#include "features/bibles/selected_bible_version_notifier.h"

#include "base/json/json.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_state.h"
#include "core/services/preferences/display_settings_writer.h"

namespace qv::bibles {

std::optional<QString> SelectedBibleVersionNotifier::_read(const std::optional<User>& user) {
    if (!user)
        return std::nullopt;
    std::optional<QString> stored;
    if (const auto& settings = user->displaySettings; settings && settings->is_object()) {
        const auto context = settings->find("verseContext");
        if (context != settings->end() && context->is_object()) {
            const auto selected = context->find("selectedVersion");
            // A value that is not text reads as none.
            if (selected != context->end() && selected->is_string())
                stored = QString::fromStdString(selected->get<std::string>());
        }
    }
    if (!stored || *stored == QLatin1String("KJVS"))
        return QStringLiteral("KJV");
    return stored;
}

std::optional<QString> SelectedBibleVersionNotifier::build(state::Ref& ref) {
    // Only the user record matters, not the rest of the sign-in state; a user
    // compares by account, so a newer record of the same account is no change.
    auto user =
        state::select(authNotifierProvider, [](const AuthState& auth) { return auth.user; });
    ref.listen(user, [this](const std::optional<User>& next) {
        if (!mounted())
            return;
        const std::optional<QString> selected = _read(next);
        if (selected != state())
            setState(selected);
    });
    return _read(ref.read(authNotifierProvider).user);
}

void SelectedBibleVersionNotifier::set(std::optional<QString> abbreviation) {
    if (abbreviation == state())
        return;
    setState(std::move(abbreviation));
    ref().notifier(qv::displaySettingsWriterProvider).schedule();
}

const state::NotifierProvider<SelectedBibleVersionNotifier>
    selectedBibleVersionProvider("selectedBibleVersionProvider");

} // namespace qv::bibles
