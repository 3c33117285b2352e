/*
 * Turns the service's JSON into AdminUser and SystemInfo values and derives an account's display
 * name and letter. Both fromJson functions insist on an object first, then read its keys through
 * small typed readers that rest on member(). A missing or null key gives a default, while a
 * present value of the wrong type raises FormatError. The id is the exception, since it accepts a
 * value of another type.
 */
#include "features/admin/admin_user.h"

#include "base/errors.h"

namespace qv::admin {

namespace {

[[noreturn]] void wrongType(std::string_view key, const char* expected) {
    throw FormatError(QStringLiteral("admin record: \"%1\" must be %2")
                          .arg(QString::fromUtf8(key.data(), qsizetype(key.size())),
                               QString::fromLatin1(expected)));
}

// Treats an absent key and a null value alike. The pointer leads into object, so it holds only
// while object lives unchanged.
const Json* member(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString text(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (!value)
        return {};
    if (!value->is_string())
        wrongType(key, "text");
    return fromStd(value->get<std::string>());
}

// Keeps absent apart from empty: null gives nothing, "" gives an empty string.
std::optional<QString> textIfPresent(const Json& object, std::string_view key) {
    if (!member(object, key))
        return std::nullopt;
    return text(object, key);
}

bool flag(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (!value)
        return false;
    if (!value->is_boolean())
        wrongType(key, "a bool");
    return value->get<bool>();
}

// A string is taken as it is and other values as their JSON text, so both "42" and 42 give 42.
QString idText(const Json& object) {
    const Json* value = member(object, "id");
    if (!value)
        return {};
    if (value->is_string())
        return fromStd(value->get<std::string>());
    return fromStd(value->dump());
}

// A missing or null section reads as an empty one.
const Json& section(const Json& object, std::string_view key) {
    // Static because a reference to it is returned; a local object would be gone by then.
    static const Json empty = Json::object();
    const Json* value = member(object, key);
    if (!value)
        return empty;
    if (!value->is_object())
        wrongType(key, "an object");
    return *value;
}

} // namespace

std::optional<QDateTime> parseIsoStamp(const QString& text) {
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Converting a stamp without a zone would shift it by the machine's offset, so it is left
    // alone: 12:00+02:00 becomes 10:00 UTC, a bare 12:00 stays 12:00 local.
    if (parsed.timeSpec() != Qt::LocalTime)
        parsed = parsed.toUTC();
    return parsed;
}

AdminUser AdminUser::fromJson(const Json& json) {
    if (!json.is_object())
        throw FormatError("admin record: an account must be an object");
    AdminUser user;
    user.id = idText(json);
    user.firstName = text(json, "first_name");
    user.lastName = text(json, "last_name");
    user.email = text(json, "email");
    user.avatar = textIfPresent(json, "avatar");
    user.isBlocked = flag(json, "is_blocked");
    user.isAdmin = flag(json, "is_admin");
    // Text that is no date leaves createdAt empty instead of failing the whole record.
    if (const auto stamp = textIfPresent(json, "created_at"))
        user.createdAt = parseIsoStamp(*stamp);
    return user;
}

QString AdminUser::fullName() const {
    // Trimming drops the joining space when either name is empty.
    return (firstName + QLatin1Char(' ') + lastName).trimmed();
}

QString AdminUser::initial() const {
    if (!firstName.isEmpty())
        return firstName.left(1).toUpper();
    if (!email.isEmpty())
        return email.left(1).toUpper();
    return QStringLiteral("?");
}

SystemInfo SystemInfo::fromJson(const Json& json) {
    if (!json.is_object())
        throw FormatError("admin record: the system reply must be an object");
    const Json& detection = section(json, "detection");
    const Json& transcription = section(json, "transcription");
    const Json& environment = section(json, "environment");
    SystemInfo info;
    info.geminiModel = text(detection, "gemini_model");
    info.geminiKeyLoaded = flag(detection, "gemini_key_loaded");
    info.deepgramModel = text(transcription, "deepgram_model");
    info.deepgramKeyLoaded = flag(transcription, "deepgram_key_loaded");
    info.appEnv = text(environment, "app_env");
    info.ssmPath = text(environment, "ssm_path");
    return info;
}

} // namespace qv::admin
