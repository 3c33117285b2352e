/*
 * Each reader fetches its member through one helper that treats absent and null alike, checks the
 * JSON type and converts the value. A wrong type ends in one shared function that throws an error
 * naming the key. Dates are the exception and give nothing instead of throwing.
 */
#include "features/studio/data/studio_json.h"

#include "base/errors.h"
#include "features/studio/data/studio_date.h"

namespace qv::studio::json {

namespace {

// The pointer leads into the object itself, so it holds only while that object lives unchanged.
const Json* present(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Never returns, which lets the readers use the value right after their check. The key is passed
// with its length because a string_view need not end in a null character.
[[noreturn]] void wrongType(std::string_view key, const char* expected) {
    throw FormatError(QStringLiteral("\"%1\" must be %2")
                          .arg(QString::fromUtf8(key.data(), qsizetype(key.size())),
                               QString::fromLatin1(expected)));
}

} // namespace

QString requiredText(const Json& object, std::string_view key) {
    const Json* v = present(object, key);
    if (!v || !v->is_string())
        wrongType(key, "a text");
    return fromStd(v->get<std::string>());
}

std::optional<QString> optText(const Json& object, std::string_view key) {
    const Json* v = present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongType(key, "a text or null");
    return fromStd(v->get<std::string>());
}

std::optional<qint64> optWhole(const Json& object, std::string_view key) {
    // Beyond this the service sends no count or id; the bound holds however
    // the number is written, so nothing wraps.
    constexpr qint64 kLimit = 9'000'000'000'000'000;
    const Json* v = present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        wrongType(key, "a number or null");
    // Fractions are dropped, so 12.9 gives 12 and -12.9 gives -12. A number outside the limit
    // throws rather than being cut to it.
    const auto whole = jsonWhole(*v, -kLimit, kLimit, Fraction::Drop);
    if (!whole)
        wrongType(key, "a number in range");
    return whole;
}

std::optional<double> optReal(const Json& object, std::string_view key) {
    const Json* v = present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        wrongType(key, "a number or null");
    return v->get<double>();
}

std::optional<bool> optFlag(const Json& object, std::string_view key) {
    const Json* v = present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        wrongType(key, "true, false or null");
    return v->get<bool>();
}

// The list is not copied: the result points into the record, which the caller must keep while
// reading it.
const Json* optArray(const Json& object, std::string_view key) {
    const Json* v = present(object, key);
    if (v && !v->is_array())
        wrongType(key, "a list or null");
    return v;
}

// A number or other non-text value counts as no date, so a bad stamp does not fail the record.
std::optional<QDateTime> optDate(const Json& object, std::string_view key) {
    const Json* v = present(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return parseStudioDate(fromStd(v->get<std::string>()));
}

void requireObject(const Json& json, const char* what) {
    if (!json.is_object())
        throw FormatError(QStringLiteral("%1 must be an object").arg(QString::fromLatin1(what)));
}

} // namespace qv::studio::json
