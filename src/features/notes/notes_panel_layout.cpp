/*
 * Turns the notes panel's layout into JSON and back, and keeps the live value in a notifier.
 * Reading starts from the signed-in user's display settings, takes the "notes" entry out of them
 * and falls back to defaults where something is missing. Writing starts in a setter, which copies
 * the state, changes one field and hands the copy to save(); that sets the state and schedules the
 * settings writer. A layout read from a user goes only into the state.
 */
#include "features/notes/notes_panel_layout.h"

#include "core/services/auth/auth_notifier.h"
#include "core/services/preferences/display_settings_writer.h"

#include <cmath>

namespace qv::notes {

namespace {

NotesPanelLayout layoutOf(const std::optional<User>& user) {
    // Signed out, no settings yet and settings that are not an object all end in the default
    // layout, so build() and its listener need no checks of their own.
    if (!user || !user->displaySettings || !user->displaySettings->is_object())
        return {};
    const Json& bundle = *user->displaySettings;
    const auto notes = bundle.find("notes");
    return notes == bundle.end() ? NotesPanelLayout{} : NotesPanelLayout::fromJson(*notes);
}

} // namespace

Json NotesPanelLayout::toJson() const {
    Json j = Json::object();
    j["listExpanded"] = listExpanded;
    j["listWidth"] = listWidth;
    j["verticalAlign"] = toStd(noteVerticalAlignName(verticalAlign));
    j["horizontalAlign"] = toStd(noteHorizontalAlignName(horizontalAlign));
    return j;
}

NotesPanelLayout NotesPanelLayout::fromJson(const Json& value) {
    NotesPanelLayout layout;
    if (!value.is_object())
        return layout;
    if (auto it = value.find("listExpanded"); it != value.end() && it->is_boolean())
        layout.listExpanded = it->get<bool>();
    if (auto it = value.find("listWidth"); it != value.end() && it->is_number()) {
        const double width = it->get<double>();
        // setListWidth() refuses infinities and NaN as well, so both ways in keep the width
        // finite.
        if (std::isfinite(width))
            layout.listWidth = width;
    }
    if (auto it = value.find("verticalAlign"); it != value.end())
        layout.verticalAlign = noteVerticalAlignFromJson(*it);
    if (auto it = value.find("horizontalAlign"); it != value.end())
        layout.horizontalAlign = noteHorizontalAlignFromJson(*it);
    return layout;
}

NotesPanelLayout NotesPanelLayoutNotifier::build(state::Ref& ref) {
    // Users compare by id, so a saved bundle coming back in a new record of the
    // same user is not read again.
    auto user = state::select(
        authNotifierProvider, [](const AuthState& auth) { return auth.user; },
        [](const std::optional<User>& a, const std::optional<User>& b) { return a == b; });
    ref.listen(user, [this](const std::optional<User>&, const std::optional<User>& next) {
        NotesPanelLayout read = layoutOf(next);
        // Two users with equal layouts, for example both on defaults, cause no state change.
        if (read != state())
            setState(read);
    });
    return layoutOf(ref.read(authNotifierProvider).user);
}

void NotesPanelLayoutNotifier::setVerticalAlign(NoteVerticalAlign align) {
    if (align == state().verticalAlign)
        return;
    NotesPanelLayout next = state();
    next.verticalAlign = align;
    save(next);
}

void NotesPanelLayoutNotifier::setListWidth(double width) {
    // NaN needs its own test, because comparing it gives false and it would pass the second one.
    // The distance is taken from the stored width, so small steps add up: from 220, 220.3 is
    // dropped and 220.5 is kept.
    if (!std::isfinite(width) || std::abs(width - state().listWidth) < 0.5)
        return;
    NotesPanelLayout next = state();
    next.listWidth = width;
    save(next);
}

void NotesPanelLayoutNotifier::toggleExpanded() {
    NotesPanelLayout next = state();
    next.listExpanded = !next.listExpanded;
    save(next);
}

void NotesPanelLayoutNotifier::save(NotesPanelLayout next) {
    // schedule() is handed no layout, so the state has to hold the new one first.
    setState(next);
    ref().notifier(displaySettingsWriterProvider).schedule();
}

const state::NotifierProvider<NotesPanelLayoutNotifier>
    notesPanelLayoutProvider("notesPanelLayoutProvider");

} // namespace qv::notes
