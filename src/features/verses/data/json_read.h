#pragma once

// Strict readers of one member of a JSON object: absent or null gives
// nothing, a value of another JSON type throws FormatError.

#include "base/json/json.h"

#include <QStringList>
#include <optional>
#include <string_view>

namespace qv::verses::jsonread {

std::optional<QString> optText(const Json& object, std::string_view key);
// Any JSON number, its fraction dropped; one outside [min, max] throws
// FormatError rather than wrapping.
std::optional<qint64> optWhole(const Json& object, std::string_view key, qint64 min, qint64 max);
// A list member: absent or null gives nothing; only its text elements are kept.
std::optional<QStringList> optTextList(const Json& object, std::string_view key);
// A list member's object elements; absent or null gives none.
QList<const Json*> objectElements(const Json& object, std::string_view key);
// Throws FormatError unless json is an object.
void requireObject(const Json& json, const char* what);

} // namespace qv::verses::jsonread
