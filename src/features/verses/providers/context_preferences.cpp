/*
 * Keeps the verse context preferences in step with the signed-in user. Each notifier takes its
 * first value from the user's display settings and listens for another account; a change made
 * through set is brought into range, stored as the state and handed to the settings writer for
 * saving. The static read functions hold the rules for absent or out-of-range stored values, and
 * both the first read and later account changes go through them.
 */
#include "features/verses/providers/context_preferences.h"

#include "base/json/json.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/auth_state.h"
#include "core/services/auth/user.h"
#include "core/services/preferences/display_settings_writer.h"

#include <algorithm>
#include <cmath>

namespace qv::verses {

namespace context_prefs {

namespace {

// Yields none unless each level down to the key exists and the containers are objects. The pointer
// leads into the user's own settings, so it must not be kept longer than the user; the callers
// copy the value out at once.
const Json* member(const std::optional<User>& user, const char* key) {
    if (!user || !user->displaySettings || !user->displaySettings->is_object())
        return nullptr;
    const auto context = user->displaySettings->find("verseContext");
    if (context == user->displaySettings->end() || !context->is_object())
        return nullptr;
    const auto value = context->find(key);
    return value == context->end() ? nullptr : &*value;
}

} // namespace

std::optional<double> storedNumber(const std::optional<User>& user, const char* key) {
    const Json* value = member(user, key);
    // Whole numbers count too: a stored 320 reads as 320.0, while the text "320" gives none.
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<bool> storedFlag(const std::optional<User>& user, const char* key) {
    const Json* value = member(user, key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

// The comparison is exact, without tolerance: 320 against 320.5 is a change, and not-a-number
// differs even from itself.
bool numberChanged(double a, double b) {
    return std::isnan(a) || std::isnan(b) || a != b;
}

} // namespace context_prefs

namespace {

// Both overloads must stay above the template that calls them, because for built-in types a name
// is looked up only among the declarations visible at the template's definition.
bool differs(double a, double b) {
    return context_prefs::numberChanged(a, b);
}
bool differs(bool a, bool b) {
    return a != b;
}

double clampOr(double value, double fallback, double low, double high) {
    // This has to precede the clamp, since comparisons with not-a-number are false and std::clamp
    // would hand it back. Infinities need no such case and end up at low or high.
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, low, high);
}

} // namespace

template <typename T> T ContextPreferenceNotifier<T>::build(state::Ref& ref) {
    // Only another account re-reads: users compare by id, so the answer to a
    // bundle save (the same user) is no change here.
    auto user =
        state::select(authNotifierProvider, [](const AuthState& auth) { return auth.user; });
    ref.listen(user, [this](const std::optional<User>& next) {
        if (!this->mounted())
            return;
        const T value = _read(next);
        // Uses setState directly, as going through set would schedule a save of what was just
        // read.
        if (differs(value, this->state()))
            this->setState(value);
    });
    return _read(ref.read(authNotifierProvider).user);
}

template <typename T> void ContextPreferenceNotifier<T>::set(T value) {
    const T next = normalise(value);
    // Compares after normalising, so dragging a search width that is already 700 on to 900 gives
    // 700 again and neither changes the state nor saves.
    if (!differs(next, this->state()))
        return;
    // The state is replaced before the save is scheduled, so the new value is already in place
    // whenever the writer runs.
    this->setState(next);
    this->ref().notifier(qv::displaySettingsWriterProvider).schedule();
}

// The member bodies live in this source file, so other files can link only against the types
// instantiated here. A preference of another type needs its own line.
template class ContextPreferenceNotifier<double>;
template class ContextPreferenceNotifier<bool>;

double ContextSearchWidthNotifier::clampValue(double value) {
    return clampOr(value, kDefault, kMin, kMax);
}
double ContextSearchWidthNotifier::read(const std::optional<User>& user) {
    // The default covers an absent or non-numeric value; a number out of range goes to the nearest
    // limit instead, so a stored 1000 becomes 700.
    return clampValue(context_prefs::storedNumber(user, "searchWidth").value_or(kDefault));
}

double ContextRightColSplitNotifier::clampValue(double value) {
    return clampOr(value, kDefault, kMin, kMax);
}
double ContextRightColSplitNotifier::read(const std::optional<User>& user) {
    // The split is a fraction, so a stored 0.9 becomes 0.75.
    return clampValue(context_prefs::storedNumber(user, "rightRatio").value_or(kDefault));
}

double HighConfWidthNotifier::_normalise(double value) {
    // There is a jump between the rail and the open column: 60 gives 40, 150 gives 220 and 900
    // gives 800. The collapsed 40 maps to itself, so a saved rail reads back as a rail.
    if (!std::isnan(value) && value < 80)
        return kCollapsed;
    // The minimum is also the fallback, so not-a-number gives 220, whereas a missing stored value
    // gives 320.
    return clampOr(value, kMin, kMin, kMax);
}
double HighConfWidthNotifier::read(const std::optional<User>& user) {
    return _normalise(context_prefs::storedNumber(user, "highConfWidth").value_or(kDefault));
}

double HighConfThresholdNotifier::clampValue(double value) {
    return clampOr(value, kDefault, kMin, kMax);
}
double HighConfThresholdNotifier::read(const std::optional<User>& user) {
    // Default and minimum are both 0.8, so a missing value and a stored 0.5 lead to the same
    // threshold.
    return clampValue(context_prefs::storedNumber(user, "highConfThreshold").value_or(kDefault));
}

double VersionsColWidthNotifier::clampValue(double value) {
    return clampOr(value, kDefault, kMin, kMax);
}
double VersionsColWidthNotifier::read(const std::optional<User>& user) {
    return clampValue(context_prefs::storedNumber(user, "versionsWidth").value_or(kDefault));
}

bool ContextSearchExpandedNotifier::read(const std::optional<User>& user) {
    // Flags have no range to enforce; a stored 1 is a number rather than a boolean and so gives
    // the default.
    return context_prefs::storedFlag(user, "searchExpanded").value_or(kDefault);
}

bool StrongsModeNotifier::read(const std::optional<User>& user) {
    return context_prefs::storedFlag(user, "strongsOn").value_or(kDefault);
}

const state::NotifierProvider<ContextSearchWidthNotifier>
    contextSearchWidthProvider("contextSearchWidthProvider");
const state::NotifierProvider<ContextRightColSplitNotifier>
    contextRightColSplitProvider("contextRightColSplitProvider");
const state::NotifierProvider<HighConfWidthNotifier> highConfWidthProvider("highConfWidthProvider");
const state::NotifierProvider<HighConfThresholdNotifier>
    highConfThresholdProvider("highConfThresholdProvider");
const state::NotifierProvider<ContextSearchExpandedNotifier>
    contextSearchExpandedProvider("contextSearchExpandedProvider");
const state::NotifierProvider<StrongsModeNotifier>
    strongsModePersistedProvider("strongsModePersistedProvider");
const state::NotifierProvider<VersionsColWidthNotifier>
    versionsColWidthProvider("versionsColWidthProvider");
// A second name for the same provider object, so both names lead to one shared state.
const state::NotifierProvider<StrongsModeNotifier>& strongsModeNotifierProvider =
    strongsModePersistedProvider;

} // namespace qv::verses
