#pragma once

// What the console knows of an account and of the service's own set-up.

#include "base/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace qv::admin {

// One account as the console sees it; built only from the service's JSON.
struct AdminUser {
    QString id;
    QString firstName;
    QString lastName;
    QString email;
    std::optional<QString> avatar;
    bool isBlocked = false;
    bool isAdmin = false;
    // UTC for stamps that carry a zone, local time for those without.
    std::optional<QDateTime> createdAt;

    // Raises FormatError when a known key holds a value of the wrong type.
    static AdminUser fromJson(const Json& json);

    QString fullName() const;
    // The avatar's letter: of the first name, else of the e-mail, else "?".
    QString initial() const;

    bool operator==(const AdminUser&) const = default;
};

// The service's detection and transcription set-up.
struct SystemInfo {
    QString geminiModel;
    bool geminiKeyLoaded = false;
    QString deepgramModel;
    bool deepgramKeyLoaded = false;
    QString appEnv;
    QString ssmPath;

    static SystemInfo fromJson(const Json& json);

    bool operator==(const SystemInfo&) const = default;
};

// An ISO-8601 stamp as held by the console: UTC when it names a zone or an
// offset, local time when it names none; nothing for text that is no date.
std::optional<QDateTime> parseIsoStamp(const QString& text);

} // namespace qv::admin
