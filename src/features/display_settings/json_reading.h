#pragma once

// Strict readers of the display settings' JSON: a missing or null key gives
// the fallback, a value of another kind throws FormatError. Numbers from
// outside are reduced in floating point before any integer conversion, so a
// huge, NaN or infinite value never reaches a cast.

#include "base/json/json.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace qv::display_settings::detail {

std::uint32_t colorAt(const Json& object, const char* key, std::uint32_t fallback);
int wholeAt(const Json& object, const char* key, int fallback);
double realAt(const Json& object, const char* key, double fallback);
bool boolAt(const Json& object, const char* key, bool fallback);
std::optional<QString> textAt(const Json& object, const char* key);
QString textAt(const Json& object, const char* key, const QString& fallback);

// The low 32 bits of the integer part of a number.
std::uint32_t lowBits32(const Json& number);

} // namespace qv::display_settings::detail
