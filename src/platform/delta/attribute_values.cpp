/*
 * Turns loosely typed attribute values of a rich-text note into what Qt draws with: colours,
 * families, sizes, flags and list styles. The functions share no state. A value that cannot be
 * used gives an empty optional, false or a default, so a caller can fall back on its own style.
 * Sizes take two steps: pixelSizeOf may give a fraction, which a caller can still scale before
 * qtPixelSize makes it whole.
 */
#include "platform/delta/attribute_values.h"

#include <QStringList>
#include <array>
#include <cmath>
#include <utility>

namespace qv::delta {

std::optional<QColor> parseColorAttribute(const Json& value) {
    if (!value.is_string())
        return std::nullopt;
    const QString text = fromStd(value.get<std::string>());
    if (!text.startsWith(QLatin1Char('#')))
        return std::nullopt;
    QString digits = text.mid(1);
    // An opaque alpha goes in front: "ff8000" becomes "ffff8000".
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("ff"));
    bool ok = false;
    const qulonglong argb = digits.toULongLong(&ok, 16);
    // Sixteen digits fill the 64 bits of the number; the mask below keeps the last eight of them.
    if (!ok || digits.isEmpty() || digits.size() > 16)
        return std::nullopt;
    return QColor::fromRgba(static_cast<QRgb>(argb & 0xFFFFFFFFu));
}

QString fontFamilyOf(const QString& value) {
    static const std::array<std::pair<const char*, const char*>, 3> generic = {{
        {"sans-serif", "Sans Serif"},
        {"serif", "Serif"},
        {"monospace", "Monospace"},
    }};
    for (const auto& [key, family] : generic) {
        if (value == QLatin1String(key))
            return QString::fromLatin1(family);
    }
    // "ibarra-real-nova" names the family "Ibarra Real Nova".
    QStringList words = value.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // Skipping empty parts leaves at least one character in each word, so word[0] exists.
    for (QString& word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

std::optional<double> pixelSizeOf(const Json& value, double baseSize) {
    if (value.is_number()) {
        const double px = value.get<double>();
        return std::isfinite(px) && px > 0 ? std::optional(px) : std::nullopt;
    }
    if (!value.is_string())
        return std::nullopt;
    const QString text = fromStd(value.get<std::string>());
    if (text == QLatin1String("small"))
        return baseSize * 0.75;
    if (text == QLatin1String("large"))
        return baseSize * 1.5;
    if (text == QLatin1String("huge"))
        return baseSize * 2.5;
    // "18" gives 18, while "18px" fails as a whole and gives nothing.
    bool ok = false;
    const double px = text.toDouble(&ok);
    return ok && std::isfinite(px) && px > 0 ? std::optional(px) : std::nullopt;
}

int qtPixelSize(double px) {
    if (!(px >= 1)) // also NaN
        return 1;
    // The limit is tested before rounding because 1e308 would not fit the int of qRound.
    return px >= kMaxPixelSize ? kMaxPixelSize : qRound(px);
}

bool flagSet(const Json& attributes, const char* key) {
    const auto it = attributes.find(key);
    return it != attributes.end() && it->is_boolean() && it->get<bool>();
}

QTextListFormat::Style listStyleOf(const QString& kind) {
    return kind == QLatin1String("ordered") ? QTextListFormat::ListDecimal
                                            : QTextListFormat::ListDisc;
}

} // namespace qv::delta
