#pragma once

// Readers of one member of a service record. Absent or null gives nothing; a
// value of the wrong JSON type throws FormatError, which fails the record and
// with it the whole reply.

#include "base/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <string_view>

namespace qv::studio::json {

// A text that must be there.
QString requiredText(const Json& object, std::string_view key);
std::optional<QString> optText(const Json& object, std::string_view key);
// Any JSON number, truncated toward zero.
std::optional<qint64> optWhole(const Json& object, std::string_view key);
std::optional<double> optReal(const Json& object, std::string_view key);
std::optional<bool> optFlag(const Json& object, std::string_view key);
// The array member, or null when absent or null.
const Json* optArray(const Json& object, std::string_view key);
// Never fails: a value that is not a readable date gives nothing.
std::optional<QDateTime> optDate(const Json& object, std::string_view key);
void requireObject(const Json& json, const char* what);

} // namespace qv::studio::json
