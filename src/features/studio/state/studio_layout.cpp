/*
 * Holds the two split fractions and ties them to the preference bundle. build() parses them from
 * the user record or falls back to the defaults. The setters clamp, then update() stores and
 * schedules a save, while applyRemote() stores without scheduling one.
 */
#include "features/studio/state/studio_layout.h"

#include "core/services/auth/auth_notifier.h"
#include "core/services/preferences/display_settings_writer.h"

#include <algorithm>
#include <cmath>

namespace qv::studio {

namespace {

std::optional<double> fraction(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    const double v = it->get<double>();
    if (v < StudioLayoutState::kMin || v > StudioLayoutState::kMax)
        return std::nullopt;
    return v;
}

double clampFraction(double value, double current) {
    // std::clamp would pass NaN through, since its comparisons are false for NaN; positive
    // infinity simply becomes 0.85.
    if (std::isnan(value))
        return current;
    return std::clamp(value, StudioLayoutState::kMin, StudioLayoutState::kMax);
}

} // namespace

Json StudioLayoutState::toJson() const {
    Json j = Json::object();
    j["split"] = split;
    j["qaSplit"] = qaSplit;
    return j;
}

std::optional<StudioLayoutState> StudioLayoutState::tryParse(const Json& value) {
    if (!value.is_object())
        return std::nullopt;
    const auto split = fraction(value, "split");
    const auto qaSplit = fraction(value, "qaSplit");
    // One bad fraction discards both: split 0.4 with qaSplit 0.9 gives nothing, and build() then
    // uses 1/3 and 0.5.
    if (!split || !qaSplit)
        return std::nullopt;
    return StudioLayoutState{*split, *qaSplit};
}

StudioLayoutState StudioLayout::build(state::Ref& ref) {
    // Watching, not reading, is what makes a new user record rebuild the layout.
    const AuthState& auth = ref.watch(authNotifierProvider);
    if (!auth.user || !auth.user->displaySettings || !auth.user->displaySettings->is_object())
        return {};
    const Json& bundle = *auth.user->displaySettings;
    auto studio = bundle.find("studio");
    if (studio == bundle.end())
        return {};
    return StudioLayoutState::tryParse(*studio).value_or(StudioLayoutState{});
}

void StudioLayout::setSplit(double value) {
    update(StudioLayoutState{clampFraction(value, state().split), state().qaSplit});
}

void StudioLayout::setQaSplit(double value) {
    update(StudioLayoutState{state().split, clampFraction(value, state().qaSplit)});
}

void StudioLayout::update(StudioLayoutState next) {
    // next is stored as given, so callers must keep it in range, or tryParse() will refuse the
    // saved value.
    setState(next);
    ref().notifier(qv::displaySettingsWriterProvider).schedule();
}

void StudioLayout::applyRemote(StudioLayoutState next) {
    ref().notifier(qv::displaySettingsWriterProvider).noteChange();
    // The flag spans setState() so that listeners run by it can tell a remote layout from a local
    // one.
    applyingRemote_ = true;
    setState(next);
    applyingRemote_ = false;
}

const state::NotifierProvider<StudioLayout> studioLayoutProvider("studioLayoutProvider");

} // namespace qv::studio
