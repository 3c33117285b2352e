/*
 * Reads single values out of a JSON object for the display settings. The readers share one path:
 * present() treats a missing key and a null alike, so the fallback applies, and numbers then pass
 * numberOrThrow() before they are reduced to the wanted type. A value of the wrong kind ends in
 * wrongKind(), which throws with the key's name.
 */
#include "features/display_settings/json_reading.h"

#include "base/errors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::display_settings::detail {

namespace {

const Json* present(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

[[noreturn]] void wrongKind(const char* key, const char* expected) {
    throw FormatError(QStringLiteral("display settings: \"%1\" is not %2")
                          .arg(QLatin1String(key), QLatin1String(expected)));
}

const Json& numberOrThrow(const Json& value, const char* key) {
    if (!value.is_number())
        wrongKind(key, "a number");
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        wrongKind(key, "a finite number");
    return value;
}

} // namespace

// A floating-point argument must be finite, which colorAt() ensures through numberOrThrow().
// Integers are masked directly and never go through double, which would lose low bits above 2^53.
std::uint32_t lowBits32(const Json& number) {
    if (number.is_number_unsigned())
        return static_cast<std::uint32_t>(number.get<std::uint64_t>() & 0xFFFFFFFFu);
    if (number.is_number_integer())
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(number.get<std::int64_t>()) &
                                          0xFFFFFFFFu);
    constexpr double kTwo32 = 4294967296.0;
    double rest = std::fmod(std::trunc(number.get<double>()), kTwo32);
    // fmod keeps the sign of its input, and a negative double must not be cast to unsigned. So
    // -1.5 truncates to -1 and becomes 4294967295, the same bits as the integer -1.
    if (rest < 0)
        rest += kTwo32;
    return static_cast<std::uint32_t>(rest);
}

std::uint32_t colorAt(const Json& object, const char* key, std::uint32_t fallback) {
    const Json* value = present(object, key);
    return value ? lowBits32(numberOrThrow(*value, key)) : fallback;
}

int wholeAt(const Json& object, const char* key, int fallback) {
    const Json* value = present(object, key);
    if (!value)
        return fallback;
    constexpr double kMin = std::numeric_limits<int>::min();
    constexpr double kMax = std::numeric_limits<int>::max();
    const double whole = std::trunc(numberOrThrow(*value, key).get<double>());
    // Both int limits are exact as doubles, so clamping first keeps the cast in range: 3e9 gives
    // 2147483647, and -2.7 has already been truncated to -2.
    return static_cast<int>(std::clamp(whole, kMin, kMax));
}

double realAt(const Json& object, const char* key, double fallback) {
    const Json* value = present(object, key);
    return value ? numberOrThrow(*value, key).get<double>() : fallback;
}

bool boolAt(const Json& object, const char* key, bool fallback) {
    const Json* value = present(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        wrongKind(key, "a bool");
    return value->get<bool>();
}

std::optional<QString> textAt(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongKind(key, "a text");
    return fromStd(value->get<std::string>());
}

QString textAt(const Json& object, const char* key, const QString& fallback) {
    return textAt(object, key).value_or(fallback);
}

} // namespace qv::display_settings::detail
