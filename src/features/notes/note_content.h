#pragma once

// Rules for a note's content as the notes controller keeps it: operation lists
// held as JSON, passed on unchanged except for the cleaning below.

#include "base/json/json.h"

#include <QString>
#include <optional>

namespace qv::notes {

// {"insert": "\n"}: a note with nothing in it.
Json emptyNoteDelta();
// No list, no operations, or only one bare "\n" insert.
bool isEmptyNoteDelta(const std::optional<Json>& ops);
// A copy whose operations lose attributes that are null, and the "attributes"
// key when nothing is left or it is not an object; other elements unchanged.
std::optional<Json> sanitizeDelta(const std::optional<Json>& ops);
// The list ending with a line break: an embed or non-text last operation gets
// {"insert": "\n"} after it, a text without one gets "\n" appended.
Json ensureTrailingNewline(const Json& ops);
// A creation of a note made here carries the note's own id as a format of
// its last line break ("quorvantis-made-here"): when the answer is lost, the
// service's copy is told from every other note by it. It draws nothing and
// leaves the preview as it is; the first save after the creation sends the
// content without it.
inline constexpr const char* kMadeHereMark = "quorvantis-made-here";
Json markedForCreation(const Json& ops, const QString& ownId);
// The own id a note's content carries from its creation, if any.
std::optional<QString> creationMarkOf(const std::optional<Json>& ops);

// What an opened note is edited from: cleaned, completed and proved to read as
// a rich-text document (FormatError when it does not).
Json validatedDelta(const std::optional<Json>& ops);

} // namespace qv::notes
