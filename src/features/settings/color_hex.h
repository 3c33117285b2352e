#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace qv::settings {

// The 32 opaque colours of the pickers, 4 rows of 8, as ARGB.
const std::array<std::uint32_t, 32>& paletteColors();

// "#" and six upper-case digits of red, green and blue; opacity never shows.
QString toHex(std::uint32_t argb);

// Trimmed, one leading "#" dropped, exactly six hexadecimal digits: that
// colour, always opaque. Anything else: none.
std::optional<std::uint32_t> parseHex(const QString& text);

// Relative luminance (0..1) of the colour, by the sRGB formula.
double relativeLuminance(std::uint32_t argb);

} // namespace qv::settings
