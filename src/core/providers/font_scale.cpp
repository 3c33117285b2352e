/*
 * Holds the font scale, balancing the user's record against local changes. build takes the scale
 * from the record, but a local value kept in unsaved_ wins until the same user's record carries
 * it. increase, decrease and reset store such a value and schedule a write; applyRemote drops it
 * and schedules none.
 */
#include "core/providers/font_scale.h"

#include "base/json/json.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/preferences/display_settings_writer.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

double clampScale(double value) {
    return std::clamp(value, FontScale::kMin, FontScale::kMax);
}

// The service may round what it stores; a record within this of the local
// value carries it.
bool sameScale(double a, double b) {
    return std::abs(a - b) < 1e-9;
}

} // namespace

double FontScale::build(state::Ref& ref) {
    const AuthState& auth = ref.watch(authNotifierProvider);
    double fromRecord = kDefault;
    std::optional<QString> userId;
    if (auth.user) {
        userId = auth.user->id;
        if (const auto& settings = auth.user->displaySettings)
            if (auto scale = jsonNumber(*settings, "fontScale"))
                fromRecord = clampScale(*scale);
    }
    // False without a user, so signing out or changing accounts discards the unsaved value.
    const bool sameUser = userId && userId == userId_;
    userId_ = userId;
    if (unsaved_) {
        // With 1.1 unsaved, a record still saying 1.0 gives 1.1; once it says 1.1, unsaved_ is
        // cleared and later records count again.
        if (sameUser && !sameScale(fromRecord, *unsaved_))
            return *unsaved_;
        unsaved_.reset();
    }
    return fromRecord;
}

void FontScale::increase() {
    _apply(clampScale(state() + kStep));
}

void FontScale::decrease() {
    _apply(clampScale(state() - kStep));
}

void FontScale::reset() {
    _apply(kDefault);
}

void FontScale::applyRemote(double value) {
    const double next = clampScale(value);
    if (next == state())
        return;
    unsaved_.reset();
    ref().notifier(qv::displaySettingsWriterProvider).noteChange();
    // Raised just around setState, so code running inside it can tell a remote value from a local
    // one.
    applyingRemote = true;
    setState(next);
    applyingRemote = false;
}

void FontScale::_apply(double value) {
    if (value == state())
        return;
    unsaved_ = value;
    setState(value);
    ref().notifier(qv::displaySettingsWriterProvider).schedule();
}

const state::NotifierProvider<FontScale> fontScaleProvider("fontScaleProvider");

} // namespace qv
