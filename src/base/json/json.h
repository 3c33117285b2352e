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

// Deepest nesting of arrays and objects accepted from outside. Copying,
// comparing and printing a value recurse once per level, so deeper input could
// exhaust the stack; no document of this program comes near it.
inline constexpr int kMaxJsonDepth = 256;

// True when the text opens more than maxDepth arrays or objects inside each
// other. Counts without parsing or recursing, so any size of input is safe.
bool jsonNestsDeeperThan(QByteArrayView text, int maxDepth = kMaxJsonDepth);

// Parses JSON text; throws FormatError when it is not JSON or nests deeper
// than kMaxJsonDepth. Every text from outside enters through these two.
Json parseJson(QByteArrayView text);
// Parses JSON text; gives nullopt when it is not JSON or nests too deep.
std::optional<Json> tryParseJson(QByteArrayView text);
// Compact JSON text (UTF-8), as sent on the wire.
QByteArray dumpJson(const Json& value);

// How a real is taken where a whole number is read.
enum class Fraction {
    Refuse, // 12.0 reads as 12, 12.5 is refused
    Drop,   // 12.5 reads as 12 (towards zero)
};

// The one way to read a whole number from outside JSON: a number that lies in
// [min, max] once its fraction is handled, or nullopt for anything else (no
// number, too large or too small however it is written, never wrapped).
std::optional<qint64> jsonWhole(const Json& value, qint64 min, qint64 max,
                                Fraction fraction = Fraction::Refuse);

// Type-checked readers of an object's member; nullopt when the member is
// missing or of another type (a number is never read as a text, nor a text as
// a number).
std::optional<QString> jsonString(const Json& object, std::string_view key);
// A JSON integer (not a real) that fits qint64.
std::optional<qint64> jsonInt(const Json& object, std::string_view key);
// A number of either kind, as double.
std::optional<double> jsonNumber(const Json& object, std::string_view key);
std::optional<bool> jsonBool(const Json& object, std::string_view key);
const Json* jsonObject(const Json& object, std::string_view key);
const Json* jsonArray(const Json& object, std::string_view key);

} // namespace qv
