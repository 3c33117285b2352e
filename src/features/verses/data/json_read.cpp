/*
 * Reads single members out of JSON objects and keeps missing apart from malformed. The member
 * readers share one lookup that folds absent and null into a null pointer, then check the type and
 * throw FormatError naming the key on a mismatch. The list readers are strict about the list
 * itself but skip elements of the wrong type.
 */
#include "features/verses/data/json_read.h"

#include "base/errors.h"

namespace qv::verses::jsonread {

namespace {

const Json* present(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

[[noreturn]] void wrongType(std::string_view key, const char* expected, const Json& value) {
    throw FormatError(QStringLiteral("\"%1\" must be %2, not %3")
                          .arg(QString::fromUtf8(key.data(), qsizetype(key.size())),
                               QString::fromUtf8(expected), QString::fromUtf8(value.type_name())));
}

} // namespace

void requireObject(const Json& json, const char* what) {
    if (!json.is_object())
        throw FormatError(QStringLiteral("%1 must be a JSON object").arg(QString::fromUtf8(what)));
}

std::optional<QString> optText(const Json& object, std::string_view key) {
    const Json* v = present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongType(key, "a text", *v);
    return fromStd(v->get<std::string>());
}

std::optional<qint64> optWhole(const Json& object, std::string_view key, qint64 min, qint64 max) {
    const Json* v = present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        wrongType(key, "a number", *v);
    // A non-number has already thrown, so an empty result means the value does not fit: with min
    // 0, 3.7 gives 3 and -5 throws.
    const auto whole = jsonWhole(*v, min, max, Fraction::Drop);
    if (!whole)
        wrongType(key, "a number in range", *v);
    return whole;
}

std::optional<QStringList> optTextList(const Json& object, std::string_view key) {
    const Json* v = present(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_array())
        wrongType(key, "a list", *v);
    QStringList out;
    for (const Json& e : *v)
        if (e.is_string())
            out.append(fromStd(e.get<std::string>()));
    return out;
}

// The pointers lead into object itself, so they hold only while it lives unchanged; never pass a
// temporary.
QList<const Json*> objectElements(const Json& object, std::string_view key) {
    QList<const Json*> out;
    const Json* v = present(object, key);
    if (!v)
        return out;
    if (!v->is_array())
        wrongType(key, "a list", *v);
    for (const Json& e : *v)
        if (e.is_object())
            out.append(&e);
    return out;
}

} // namespace qv::verses::jsonread
