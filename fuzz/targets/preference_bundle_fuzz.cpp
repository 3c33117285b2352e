// The user's preference bundle as it comes back with the user's record and as
// another device sends it ("client-user-prefs"): every place of it read as its
// owner reads it, and each layout written back and read again unchanged.

#include "base/json/json.h"
#include "core/providers/theme_mode_notifier.h"
#include "core/services/auth/user.h"
#include "features/display_settings/display_settings.h"
#include "features/notes/notes_panel_layout.h"
#include "features/presenter/presenter_layout.h"
#include "features/songs/songs_panel_layout.h"
#include "features/studio/state/studio_layout.h"
#include "fuzz_input.h"

using namespace qv;

namespace {

void readBundle(const Json& bundle) {
    if (const auto theme = jsonString(bundle, "theme"))
        (void)themeModeName(themeModeFromName(*theme));
    (void)jsonNumber(bundle, "fontScale");
    if (const Json* panels = jsonObject(bundle, "panels"))
        if (const auto layout = presenter::PresenterLayoutState::tryParse(*panels))
            if (presenter::PresenterLayoutState::tryParse(layout->toJson()) != layout)
                __builtin_trap();
    if (const Json* studio = jsonObject(bundle, "studio"))
        if (const auto layout = studio::StudioLayoutState::tryParse(*studio))
            if (studio::StudioLayoutState::tryParse(layout->toJson()) != layout)
                __builtin_trap();
    if (const Json* verses = jsonObject(bundle, "verses"))
        fuzz::expectOnlyErrors([&] {
            const auto settings = display_settings::DisplaySettings::fromJson(*verses);
            (void)display_settings::DisplaySettings::fromJson(settings.toJson());
        });
    if (const auto songs = bundle.find("songs"); songs != bundle.end()) {
        const auto layout = songs::SongsPanelLayout::fromJson(*songs);
        if (songs::SongsPanelLayout::fromJson(layout.toJson()) != layout)
            __builtin_trap();
    }
    if (const auto notes = bundle.find("notes"); notes != bundle.end()) {
        const auto layout = notes::NotesPanelLayout::fromJson(*notes);
        if (notes::NotesPanelLayout::fromJson(layout.toJson()) != layout)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = tryParseJson(fuzz::bytesOf(data, size));
    if (!json || !json->is_object())
        return 0;
    // From another device: the bundle itself.
    readBundle(*json);
    // With the user's record: the bundle as its display settings.
    fuzz::expectOnlyErrors([&] {
        const User user = User::fromJson(Json{
            {"id", "1"}, {"name", "N"}, {"email", "n@example.org"}, {"display_settings", *json}});
        if (user.displaySettings && user.displaySettings->is_object())
            readBundle(*user.displaySettings);
        (void)dumpJson(user.toJson());
    });
    return 0;
}
