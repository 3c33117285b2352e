/*
 * Keeps the console's column layout, taking it from the signed-in user's record and handing local
 * changes to the display settings writer. build() parses the stored "panels" map and falls back to
 * the defaults; toJson() writes the same shape. The setters copy the state, change one part and
 * pass it to update(), which also schedules a save, while applyRemote() sets the state without
 * scheduling one.
 */
#include "features/presenter/presenter_layout.h"

#include "base/log/debug_print.h"
#include "core/services/auth/auth_notifier.h"
#include "core/services/auth/signed_in_session.h"
#include "core/services/preferences/display_settings_writer.h"

#include <cmath>

namespace qv::presenter {

namespace {

// The result points into the given object, so it is good only while that object lives unchanged. A
// missing key, another type or any length but four gives null.
const Json* fourEntries(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() != 4)
        return nullptr;
    return &*it;
}

// Range checks run on the double, before any integer conversion, so that
// huge, negative or non-finite numbers never reach one.
std::optional<int> flexOf(const Json& entry) {
    if (!entry.is_number())
        return std::nullopt;
    const double v = entry.get<double>();
    // Written as a negation so that NaN, which fails every comparison, is refused too. The check
    // comes before the truncation: 30.7 becomes 30, but 0.9 is refused and never turns into a
    // width of 0.
    if (!(v >= 1 && v <= PresenterLayoutState::kMaxFlex))
        return std::nullopt;
    return static_cast<int>(std::trunc(v));
}

std::optional<double> splitOf(const Json& entry) {
    if (!entry.is_number())
        return std::nullopt;
    const double v = entry.get<double>();
    if (!(v >= PresenterLayoutState::kMinSplit && v <= PresenterLayoutState::kMaxSplit))
        return std::nullopt;
    return v;
}

} // namespace

Json PresenterLayoutState::toJson() const {
    Json flex = Json::array();
    for (int f : colFlex)
        flex.push_back(f);
    Json split = Json::array();
    for (double r : colSplit)
        split.push_back(r);
    Json json = Json::object();
    json["colFlex"] = std::move(flex);
    json["colSplit"] = std::move(split);
    return json;
}

std::optional<PresenterLayoutState> PresenterLayoutState::tryParse(const Json& value) {
    try {
        if (!value.is_object())
            return std::nullopt;
        const Json* flex = fourEntries(value, "colFlex");
        const Json* split = fourEntries(value, "colSplit");
        if (!flex || !split)
            return std::nullopt;
        // One bad entry refuses the whole map, so a stored layout is never mixed with defaults.
        PresenterLayoutState state;
        for (size_t i = 0; i < 4; ++i) {
            const auto f = flexOf((*flex)[i]);
            const auto s = splitOf((*split)[i]);
            if (!f || !s)
                return std::nullopt;
            state.colFlex[i] = *f;
            state.colSplit[i] = *s;
        }
        return state;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

PresenterLayoutState PresenterLayout::build(state::Ref& ref) {
    bindToSignedInSession(ref);
    const AuthState& auth = ref.watch(authNotifierProvider);
    if (!auth.user || !auth.user->displaySettings || !auth.user->displaySettings->is_object())
        return {};
    const Json& bundle = *auth.user->displaySettings;
    auto panels = bundle.find("panels");
    if (panels == bundle.end())
        return {};
    return PresenterLayoutState::tryParse(*panels).value_or(PresenterLayoutState{});
}

void PresenterLayout::setColSplit(int index, double ratio) {
    if (index < 0 || index >= 4)
        return;
    PresenterLayoutState next = state();
    // A ratio outside 0.05 to 0.95 would be kept here, but tryParse would later refuse it and the
    // rest of the layout with it.
    next.colSplit[static_cast<size_t>(index)] = ratio;
    update(next);
}

void PresenterLayout::setColFlex(const std::array<int, 4>& flexes) {
    PresenterLayoutState next = state();
    next.colFlex = flexes;
    update(next);
}

void PresenterLayout::resetToDefaults() {
    update(PresenterLayoutState{});
    debugPrint(QStringLiteral("Presenter layout reset to defaults"));
}

void PresenterLayout::applyRemote(const PresenterLayoutState& next) {
    ref().notifier(qv::displaySettingsWriterProvider).noteChange();
    // The flag is up only while the state is being set, so code that runs during that step can
    // tell another device's layout from a local change.
    applyingRemote_ = true;
    setState(next);
    applyingRemote_ = false;
}

void PresenterLayout::update(const PresenterLayoutState& next) {
    // The state is set before the save is scheduled, so the writer cannot find the old layout.
    setState(next);
    ref().notifier(qv::displaySettingsWriterProvider).schedule();
}

const state::NotifierProvider<PresenterLayout> presenterLayoutProvider("presenterLayoutProvider");

} // namespace qv::presenter
