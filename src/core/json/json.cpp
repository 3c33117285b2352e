/*
 * Puts the JSON library behind this program's own types: text in and out, and readers for one
 * member of an object. The readers look the key up through member() and then test the type, so a
 * missing key, a wrong type or a value that is no object gives an empty result instead of an
 * exception.
 */
#include "core/json/json.h"

#include "core/errors.h"

namespace qv {

Json parseJson(QByteArrayView text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw FormatError(std::string("invalid JSON: ") + e.what());
    }
}

std::optional<Json> tryParseJson(QByteArrayView text) {
    // The final false turns parse exceptions off, and a failure comes back as a discarded value.
    // The text "null" is valid JSON and is returned as a null value.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QByteArray dumpJson(const Json& value) {
    // With replace, invalid UTF-8 in a string becomes U+FFFD; the library's default would throw.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

namespace {
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    // Points into object, so it holds only until object is changed or destroyed: adding a key to
    // an ordered_json can move its members.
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
    // The parser stores 12.0 as a real, so it is refused here although its value is whole.
    if (!v || !v->is_number_integer())
        return std::nullopt;
    return v->get<qint64>();
}

std::optional<double> jsonNumber(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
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
