#pragma once

// Every body, event, snapshot and bundle on the wire is an ordered_json: key
// order is part of several contracts, top-level scalars must parse and integers
// stay apart from reals.
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>

namespace qv {

using Json = nlohmann::ordered_json;

inline std::string toStd(const QString& s) {
    return s.toStdString();
}
inline QString fromStd(const std::string& s) {
    return QString::fromStdString(s);
}

// Parses JSON text; throws FormatError when it is not JSON.
Json parseJson(QByteArrayView text);
// Parses JSON text; gives nullopt when it is not JSON.
std::optional<Json> tryParseJson(QByteArrayView text);
// Compact JSON text (UTF-8), as sent on the wire.
QByteArray dumpJson(const Json& value);

// Type-checked readers of an object's member; nullopt when the member is
// missing or of another type (a number is never read as a text, nor a text as
// a number).
std::optional<QString> jsonString(const Json& object, std::string_view key);
std::optional<qint64> jsonInt(const Json& object, std::string_view key);
// A number of either kind, as double.
std::optional<double> jsonNumber(const Json& object, std::string_view key);
std::optional<bool> jsonBool(const Json& object, std::string_view key);
const Json* jsonObject(const Json& object, std::string_view key);
const Json* jsonArray(const Json& object, std::string_view key);

} // namespace qv
