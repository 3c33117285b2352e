#pragma once

// How attribute values of the rich text read as drawing values.

#include "base/json/json.h"

#include <QColor>
#include <QString>
#include <QTextListFormat>
#include <optional>

namespace qv::delta {

// "#rrggbb" (opaque) or "#aarrggbb"; any other length of hexadecimal digits
// reads as a number in the order alpha, red, green, blue. Nothing for a value
// that is not a text, lacks "#" or is not hexadecimal.
std::optional<QColor> parseColorAttribute(const Json& value);

// The family behind a "font" value ("serif", "roboto-mono" -> "Roboto Mono").
QString fontFamilyOf(const QString& value);

// A "size" value in pixels for a base size: a number or a numeric text as
// pixels, "small", "large" and "huge" relative to the base; nothing otherwise.
std::optional<double> pixelSizeOf(const Json& value, double baseSize);

// The largest letter drawn, in pixels: taller than any screen a note is shown on.
inline constexpr int kMaxPixelSize = 1000;

// A pixel size as Qt takes it: whole, within 1..kMaxPixelSize (a size read
// from a note can be any number, 1e308 included).
int qtPixelSize(double px);

// A true flag attribute ("bold": true).
bool flagSet(const Json& attributes, const char* key);

// The list style of a "list" value: "ordered" is numbered, any other a bullet.
QTextListFormat::Style listStyleOf(const QString& kind);

} // namespace qv::delta
