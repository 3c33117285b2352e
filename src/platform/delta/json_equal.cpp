/*
 * Compares two JSON values recursively: jsonEquals picks the comparison from the kinds of both
 * sides and passes objects and arrays to helpers, which call it back for what they hold.
 */
#include "platform/delta/json_equal.h"

namespace qv::delta {

namespace {

bool objectsEqual(const Json& a, const Json& b) {
    // With equal sizes and unique keys, finding each key of a in b is enough; b can hold no extra
    // one.
    if (a.size() != b.size())
        return false;
    for (const auto& [key, value] : a.items()) {
        const auto other = b.find(key);
        if (other == b.end() || !jsonEquals(value, *other))
            return false;
    }
    return true;
}

bool arraysEqual(const Json& a, const Json& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!jsonEquals(a[i], b[i]))
            return false;
    }
    return true;
}

} // namespace

bool jsonEquals(const Json& a, const Json& b) {
    if (&a == &b)
        return true;
    if (a.is_number() && b.is_number()) {
        // Integers are not compared as doubles, where 9007199254740993 and 9007199254740992 would
        // come out equal.
        if (a.is_number_integer() && b.is_number_integer())
            return a == b;
        return a.get<double>() == b.get<double>();
    }
    if (a.is_object() && b.is_object())
        return objectsEqual(a, b);
    if (a.is_array() && b.is_array())
        return arraysEqual(a, b);
    return a == b;
}

bool jsonEquals(const std::optional<Json>& a, const std::optional<Json>& b) {
    if (!a || !b)
        return a.has_value() == b.has_value();
    return jsonEquals(*a, *b);
}

} // namespace qv::delta
