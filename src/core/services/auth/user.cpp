/*
 * Converts the account record between JSON and User. Reading treats a missing key and a null
 * alike, falling back to the field's default, while a wrong type under the strictly checked keys
 * raises an error naming the key. Writing puts out every key, so a record written here can be read
 * back by fromJson().
 */
#include "core/services/auth/user.h"

#include "base/errors.h"
#include "base/json/json.h"

#include <limits>

namespace qv {

namespace {

[[noreturn]] void wrongType(const char* key) {
    throw FormatError(QStringLiteral("user record: \"%1\" has the wrong type").arg(key));
}

QString text(const Json& json, const char* key, QString absent = {}) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return absent;
    if (!it->is_string())
        wrongType(key);
    return fromStd(it->get<std::string>());
}

// Account ids are positive whole numbers; one that does not fit (or a
// fraction) is refused, never wrapped into another account's id.
std::optional<qint64> numericId(const Json& value) {
    return jsonWhole(value, 1, std::numeric_limits<qint64>::max());
}

} // namespace

User User::fromJson(const Json& json) {
    if (!json.is_object())
        throw FormatError("user record is not an object");
    User user;
    // Text is taken as it stands and a number becomes its decimal text, so 42 and "42" give the
    // same id and compare equal.
    if (auto it = json.find("id"); it != json.end() && !it->is_null()) {
        if (it->is_string())
            user.id = fromStd(it->get<std::string>());
        else if (const auto number = numericId(*it))
            user.id = QString::number(*number);
        else
            wrongType("id");
    }
    user.firstName = text(json, "first_name");
    user.lastName = text(json, "last_name");
    user.email = text(json, "email");
    // Not read through text(), which would turn a missing avatar into an empty string; here it
    // stays unset and toJson() writes null.
    if (auto it = json.find("avatar"); it != json.end() && !it->is_null()) {
        if (!it->is_string())
            wrongType("avatar");
        user.avatar = fromStd(it->get<std::string>());
    }
    if (auto it = json.find("is_admin"); it != json.end() && !it->is_null()) {
        if (!it->is_boolean())
            wrongType("is_admin");
        user.isAdmin = it->get<bool>();
    }
    // Copied once into a shared constant object, so copies of the User share it.
    if (auto it = json.find("display_settings"); it != json.end() && it->is_object())
        user.displaySettings = std::make_shared<const Json>(*it);
    // The default replaces a missing or null value only; an empty string is kept.
    user.transcriptionEngine = text(json, "transcription_engine", QStringLiteral("cloud1"));
    return user;
}

Json User::toJson() const {
    Json json = Json::object();
    json["id"] = toStd(id);
    json["first_name"] = toStd(firstName);
    json["last_name"] = toStd(lastName);
    json["email"] = toStd(email);
    json["avatar"] = avatar ? Json(toStd(*avatar)) : Json(nullptr);
    json["is_admin"] = isAdmin;
    json["display_settings"] = displaySettings ? *displaySettings : Json(nullptr);
    json["transcription_engine"] = toStd(transcriptionEngine);
    return json;
}

QString User::fullName() const {
    // Trimming drops the joining space when one name is empty: "Ann" and "" give "Ann".
    return (firstName + QLatin1Char(' ') + lastName).trimmed();
}

} // namespace qv
