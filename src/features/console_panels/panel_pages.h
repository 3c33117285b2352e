#pragma once

// What the preview and go-live panels show, as plain values: the pages of a
// paged word or Strong's entry and the renderer's inputs.

#include "features/display_settings/live_song.h"
#include "features/live_output/display_screen_inputs.h"
#include "features/notes/note_display_providers.h"
#include "features/verses/models/live_state.h"

#include <optional>

class QWidget;

namespace qv::console_panels {

struct Pages {
    int count = 0;
    // The stored page clamped to 0 .. count - 1 (0 without pages).
    int shown = 0;
    // The pages are a Strong's entry's (else a word's).
    bool strongs = false;

    bool operator==(const Pages&) const = default;
};

int clampPage(int page, int count);
Pages pagesOf(int count, int rawPage, bool strongs);

// A Strong's entry wins over a word. Counted as the screen draws them: the
// 1920 by 1080 slide measured with the context's font.
Pages previewPages(const verses::VersesState& s, const QWidget* context);
Pages livePages(const verses::VersesState& s, const QWidget* context);

// A verse, word, Strong's entry, resolved song chunk, library image or
// video; a note alone does not count.
bool previewHasContent(const verses::VersesState& s,
                       const std::optional<display_settings::LiveSong>& song);

inline const QString kPreviewPlaceholder =
    QStringLiteral("Select a verse, word, or song to preview");
inline const QString kLivePlaceholder = QStringLiteral("Nothing live yet");

live_output::DisplayScreenInputs
previewInputs(const verses::VersesState& s, const Pages& pages,
              const std::optional<display_settings::LiveSong>& song,
              const std::optional<notes::NoteDisplay>& note);
// Content only while the live background is live; white and black cover the
// screen whole.
live_output::DisplayScreenInputs liveInputs(const verses::VersesState& s, const Pages& pages,
                                            const std::optional<display_settings::LiveSong>& song,
                                            const std::optional<notes::NoteDisplay>& note);

} // namespace qv::console_panels
