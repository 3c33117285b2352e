#pragma once

// The inputs of the one renderer of the projected screen. Preview,
// go-live, the capture surface and the follow display differ only in these.

#include "features/display_settings/live_song.h"
#include "features/notes/note_display_providers.h"
#include "features/verses/models/live_state.h"

#include <QColor>
#include <QString>
#include <optional>

namespace qv::live_output {

struct DisplayScreenInputs {
    QString placeholder;
    // White or black for those live backgrounds; none lets the settings decide.
    std::optional<QColor> backgroundOverride;
    bool showPlaceholder = false;
    verses::VerseRefPtr verse;
    verses::WordEntryPtr word;
    int wordPage = 0;
    verses::StagedStrongsPtr strongs;
    int strongsPage = 0;
    std::optional<QString> libraryImage;
    std::optional<display_settings::LiveSong> song;
    std::optional<notes::NoteDisplay> note;
    // Centre the screen in the largest 16:9 rectangle that fits.
    bool aspect16x9 = false;
    // The capture: a video background is drawn transparent, the video goes
    // to the cast windows by its own path.
    bool transparentForVideo = false;
    // The screen fills its bounds: no rim and no rounded corners. What the
    // room sees (cast windows, NDI, a follower) is a projector's picture; the
    // console's cards keep their framed look.
    bool edgeToEdge = false;

    // Staged values compare by identity: a newly staged verse is a change.
    bool operator==(const DisplayScreenInputs& other) const;
};

} // namespace qv::live_output
