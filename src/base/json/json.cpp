/*
 * Parses and writes JSON and reads typed values out of it. Both parse functions run the depth scan
 * first, then differ in how they fail: parseJson throws FormatError, tryParseJson returns nothing.
 * The readers by key look the member up and check its type, so a missing key, a null and a wrong
 * type look alike to the caller.
 */
#include "base/json/json.h"

#include "base/errors.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace qv {

// One pass with a counter and no recursion, so the depth is checked before the parser sees the
// text. Brackets inside strings do not count: with maxDepth 2, [[[ returns true at the third
// bracket, while the same three in quotes leave depth at 0.
bool jsonNestsDeeperThan(QByteArrayView text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Up to the first syntax error this is the parser's own depth.
            --depth;
        }
    }
    return false;
}

Json parseJson(QByteArrayView text) {
    if (jsonNestsDeeperThan(text))
        throw FormatError("invalid JSON: nested deeper than " + std::to_string(kMaxJsonDepth) +
                          " levels");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw FormatError(std::string("invalid JSON: ") + e.what());
    }
}

std::optional<Json> tryParseJson(QByteArrayView text) {
    if (jsonNestsDeeperThan(text))
        return std::nullopt;
    // The false turns parse exceptions off; bad text comes back as a discarded value.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QByteArray dumpJson(const Json& value) {
    // Invalid UTF-8 in a string is written as the replacement character instead of making dump()
    // throw.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::optional<qint64> jsonWhole(const Json& value, qint64 min, qint64 max, Fraction fraction) {
    qint64 whole = 0;
    // Tested first because is_number_integer() is also true for unsigned values; reading 2^63 as
    // signed would wrap to a negative number.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        whole = qint64(u);
    } else if (value.is_number_integer()) {
        whole = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        const double t = std::trunc(d);
        // 2.0 passes as 2 whatever fraction says; 2.5 is refused under Refuse and otherwise cut to
        // 2, as -2.5 is to -2.
        if (!std::isfinite(d) || (t != d && fraction == Fraction::Refuse))
            return std::nullopt;
        // -2^63 and 2^63 are exact doubles; everything strictly between
        // converts without overflow.
        constexpr double kLimit = 9223372036854775808.0;
        if (!(t >= -kLimit && t < kLimit))
            return std::nullopt;
        whole = qint64(t);
    } else {
        return std::nullopt;
    }
    if (whole < min || whole > max)
        return std::nullopt;
    return whole;
}

namespace {
// The pointer looks into object, so it is valid only while that value lives unchanged.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}
} // namespace

std::optional<QString> jsonString(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

std::optional<qint64> jsonInt(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    // Stricter than jsonWhole: 2.0 is held as a float and is refused here.
    if (!v || !v->is_number_integer())
        return std::nullopt;
    return jsonWhole(*v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

std::optional<double> jsonNumber(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
    // A whole number beyond 2^53 may be rounded when read as a double.
    return v->get<double>();
}

std::optional<bool> jsonBool(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

const Json* jsonObject(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v && v->is_object() ? v : nullptr;
}

const Json* jsonArray(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v && v->is_array() ? v : nullptr;
}

} // namespace qv
