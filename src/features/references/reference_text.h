#pragma once

#include <QString>
#include <QStringView>

namespace qv::references::detail {

// The blanks that a script-language \s and trim() know, so that references
// split the same way whatever whitespace the text arrived with.
constexpr bool isBlank(char16_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Lower-cases, turns every run of blanks into one space and trims.
QString normalizeBookText(QStringView text);

// Parses a token as a decimal int (an optional sign, then digits); false when it
// is no integer or does not fit an int.
bool parseInt(QStringView token, int& value);

} // namespace qv::references::detail
