#pragma once

// The note (or one block of it) in preview and on air. The notes panel and
// the verses controller's stageNoteText put notes here; every verse-side
// change of the controller empties them.

#include "base/json/json.h"
#include "platform/state/providers.h"

#include <QString>
#include <optional>

namespace qv::notes {

// Where the text block sits on the screen.
enum class NoteVerticalAlign { top, middle, lowerThirds, fill };
// Carried with the note; the lines' own "align" attributes are what is drawn.
enum class NoteHorizontalAlign { left, center, right };

QString noteVerticalAlignName(NoteVerticalAlign align);
QString noteHorizontalAlignName(NoteHorizontalAlign align);
// Exact value names; anything else (other case included) is middle / left.
NoteVerticalAlign noteVerticalAlignFromJson(const Json& value);
NoteHorizontalAlign noteHorizontalAlignFromJson(const Json& value);

// A note, or one block of it, as shown in preview, live and on followers.
struct NoteDisplay {
    // What the screen sizes the text by, and draws when the rich text fails.
    QString plainText;
    // The same content as rich-text operations, passed on unchanged.
    Json delta = Json::array();
    NoteVerticalAlign verticalAlign = NoteVerticalAlign::middle;
    NoteHorizontalAlign horizontalAlign = NoteHorizontalAlign::left;

    // {"plainText", "delta", "verticalAlign", "horizontalAlign"}.
    Json toJson() const;
    // Missing or null keys take "", [], middle, left; a "plainText" that is not
    // a text or a "delta" that is not a list throws FormatError.
    static NoteDisplay fromJson(const Json& value);

    friend bool operator==(const NoteDisplay& a, const NoteDisplay& b);
};

extern const state::StateProvider<std::optional<NoteDisplay>> previewNoteTextProvider;
extern const state::StateProvider<std::optional<NoteDisplay>> liveNoteTextProvider;

} // namespace qv::notes
