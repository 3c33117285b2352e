/*
 * Holds the tab's split and the chosen source filter. The split comes from the signed-in user's
 * display settings, is read again when the user changes, and goes back through the settings writer
 * when set() changes it. Every value passes through clampSplit() on its way in, whether stored or
 * set.
 */
#include "features/dictionary/dictionary_split.h"

#include "base/json/json.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_state.h"
#include "core/services/auth/user.h"
#include "core/services/preferences/display_settings_writer.h"

#include <algorithm>
#include <cmath>

namespace qv::dictionary {

double DictionarySplitNotifier::clampSplit(double value) {
    // Tested first because comparisons with NaN are false, so std::clamp would hand it straight
    // back.
    if (std::isnan(value))
        return kDefault;
    return std::clamp(value, kMin, kMax);
}

// Each level is checked before the next is opened, so a missing or wrongly typed part gives the
// default.
double DictionarySplitNotifier::_read(const std::optional<User>& user) {
    if (!user || !user->displaySettings || !user->displaySettings->is_object())
        return kDefault;
    const auto dictionary = user->displaySettings->find("dictionary");
    if (dictionary == user->displaySettings->end() || !dictionary->is_object())
        return kDefault;
    const auto split = dictionary->find("split");
    if (split == dictionary->end() || !split->is_number())
        return kDefault;
    return clampSplit(split->get<double>());
}

double DictionarySplitNotifier::build(state::Ref& ref) {
    // Only another user re-reads the split: the record of the same user that
    // answers each save is no change (a user compares by account).
    auto user =
        state::select(authNotifierProvider, [](const AuthState& auth) { return auth.user; });
    ref.listen(user, [this](const std::optional<User>& next) {
        if (!mounted())
            return;
        const double split = _read(next);
        // Uses setState() and not set(), so a value just read from the user's settings does not
        // schedule a save of itself.
        if (split != state())
            setState(split);
    });
    return _read(ref.read(authNotifierProvider).user);
}

void DictionarySplitNotifier::set(double value) {
    const double next = clampSplit(value);
    // Compared after clamping: with the split at 0.5, a request for 0.7 becomes 0.5 and neither
    // notifies nor saves.
    if (next == state())
        return;
    setState(next);
    ref().notifier(qv::displaySettingsWriterProvider).schedule();
}

const state::NotifierProvider<DictionarySplitNotifier>
    dictionarySplitProvider("dictionarySplitProvider");

const state::StateProvider<std::optional<DictionarySource>>
    dictionarySourceFilterProvider("dictionarySourceFilterProvider", std::nullopt);

} // namespace qv::dictionary
