#pragma once

// A verse copied from the presenter, pasted into a note as a reference line
// and the verse, styled like the live screen.

#include "base/json/json.h"
#include "features/display_settings/display_settings.h"
#include "features/verses/providers/last_passage_store.h"

namespace qv::notes_panel {

// The reference (when not empty) and its line break, then the verse's runs
// (supplied words italic when the settings show them so) and its line break.
Json buildNoteVerseOps(const verses::CopiedVerse& verse,
                       const display_settings::DisplaySettings& settings);

// The character attributes of a style: "color", then "bold", "italic" and
// "underline" only when set.
Json inlineNoteAttributes(const display_settings::TextStyleSettings& style);
// "#rrggbb", lower case, alpha dropped.
QString noteHexColor(display_settings::Argb color);

} // namespace qv::notes_panel
