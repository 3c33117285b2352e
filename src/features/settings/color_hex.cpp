/*
 * Supplies the pickers' fixed colours and converts between ARGB numbers, hex text and brightness.
 * Opacity is dropped on the way to text and set to full on the way back.
 */
#include "features/settings/color_hex.h"

#include <cctype>
#include <cmath>

namespace qv::settings {

const std::array<std::uint32_t, 32>& paletteColors() {
    static const std::array<std::uint32_t, 32> colors{
        0xFFBAE6FD, 0xFFBBF7D0, 0xFFFEF3C7, 0xFFFED7AA, 0xFFFECACA, 0xFFE9D5FF, 0xFFD6BFA0,
        0xFFFFFFFF, 0xFF7DD3FC, 0xFF86EFAC, 0xFFFDE047, 0xFFFDBA74, 0xFFFCA5A5, 0xFFC084FC,
        0xFFB89B7A, 0xFFE5E7EB, 0xFF0EA5E9, 0xFF22C55E, 0xFFEAB308, 0xFFF97316, 0xFFEF4444,
        0xFFA855F7, 0xFF92744F, 0xFF6B7280, 0xFF0369A1, 0xFF15803D, 0xFFB45309, 0xFFC2410C,
        0xFFB91C1C, 0xFF7E22CE, 0xFF5C4727, 0xFF000000};
    return colors;
}

QString toHex(std::uint32_t argb) {
    return QLatin1Char('#') +
           QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<std::uint32_t> parseHex(const QString& text) {
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    if (digits.size() != 6)
        return std::nullopt;
    // Checked before toUInt, which by itself would take a prefix or sign: "0x12AB" also has six
    // characters but fails here at the x.
    for (QChar c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7F)
            return std::nullopt;
    bool ok = false;
    const uint rgb = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return 0xFF000000u | rgb;
}

double relativeLuminance(std::uint32_t argb) {
    // Only the low byte counts, so the callers' shifts choose the channel and alpha never enters.
    // A byte of 0x80 is 0.502 and becomes about 0.216.
    auto channel = [](std::uint32_t v) {
        const double c = double(v & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(argb >> 16) + 0.7152 * channel(argb >> 8) + 0.0722 * channel(argb);
}

} // namespace qv::settings
