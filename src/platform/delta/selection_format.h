#pragma once

// Formatting a range of a document as an editor does: character attributes
// go to the characters, line attributes ("align", "list", ...) to every line
// the range touches; and what a range's characters and lines carry.

#include "platform/delta/document.h"

#include <set>
#include <string>

namespace qv::delta {

// The change that formats [index, index + length): character attributes on
// the range's characters (never on line breaks), line attributes on the
// breaks of every line the range touches (at a collapsed range, its line).
// A null value removes the key.
Delta formatTextChange(const Document& document, qsizetype index, qsizetype length,
                       const Json& attributes);

// The attributes every character of the range has with the same value, and
// the line attributes every touched line shares. At a collapsed range: the
// character before it on its line (else the one after it) and its line.
Json commonFormat(const Document& document, qsizetype index, qsizetype length);

// Every key a character of the range or a touched line carries (at a
// collapsed range, those commonFormat reads).
std::set<std::string> formatKeysIn(const Document& document, qsizetype index, qsizetype length);

} // namespace qv::delta
