#pragma once

#include <QString>
#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace qv {

using Json = nlohmann::ordered_json;

// The signed-in account as the service returns it. Its display settings are
// the user's preference bundle, where layout and display preferences start.
struct User {
    QString id;
    QString firstName;
    QString lastName;
    QString email;
    std::optional<QString> avatar;
    bool isAdmin = false;
    // A JSON object, or null when the record has none.
    std::shared_ptr<const Json> displaySettings;
    QString transcriptionEngine = QStringLiteral("cloud1");

    // Raises FormatError when the value is not an object or a known key holds a
    // value of the wrong type; a numeric "id" becomes its text.
    static User fromJson(const Json& json);
    Json toJson() const;

    QString fullName() const;

    // One account is one user, whatever else changed in its record.
    bool operator==(const User& other) const { return id == other.id; }
};

} // namespace qv
