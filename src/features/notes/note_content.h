#pragma once

// Rules for a note's content as the notes controller keeps it: operation lists
// held as JSON, passed on unchanged except for the cleaning below.

#include "base/json/json.h"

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
// What an opened note is edited from: cleaned, completed and proved to read as
// a rich-text document (FormatError when it does not).
Json validatedDelta(const std::optional<Json>& ops);

} // namespace qv::notes
