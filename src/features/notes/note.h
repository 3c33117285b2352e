#pragma once

// The notes the service keeps for the signed-in account, as it sends them.

#include "base/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace qv::notes {

// A whole note. `content` is the rich-text operation list exactly as sent.
struct Note {
    QString id;
    std::optional<QString> title;
    std::optional<Json> content;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Throws FormatError when "id" or a date is not a text, a date is not an
    // ISO 8601 date-time, "title" is neither text nor null, or "content"
    // neither a list nor null.
    static Note fromJson(const Json& value);
};

// One entry of the notes list.
struct NoteListItem {
    QString id;
    std::optional<QString> title;
    std::optional<QString> preview;
    QDateTime createdAt;
    QDateTime updatedAt;

    // The same rules as Note::fromJson, with "preview" a text or null.
    static NoteListItem fromJson(const Json& value);
    // The note's own fields, its preview worked out from its content.
    static NoteListItem fromNote(const Note& note);

    // A copy with another title; clearTitle drops it, no title keeps the old one.
    NoteListItem copyWith(std::optional<QString> newTitle, bool clearTitle = false) const;
    // The title trimmed, else the preview's first ten words ("…" when cut), else "Untitled".
    QString displayTitle() const;

    bool operator==(const NoteListItem&) const = default;
};

// The plain text of the inserted texts, white space runs as one blank,
// trimmed, at most 120 UTF-16 units; nothing when empty or without a list.
std::optional<QString> previewFromDelta(const std::optional<Json>& content);

// An ISO 8601 date-time as the service writes it, keeping its offset so its
// calendar fields are those written; FormatError otherwise.
QDateTime parseNoteDate(const std::string& text);

} // namespace qv::notes
