/*
 * Turns one admin event into text for display, copying or logging, and picks the colour of its
 * status. The JSON and the summary both draw on createdAtText() and optionalFields(), so a field
 * added there appears in both.
 */
#include "features/admin/events/event_text.h"

#include <functional>
#include <utility>
#include <vector>

namespace qv::admin::events {

namespace {
// Local time with milliseconds and no offset, so the text depends on the machine's time zone.
QString createdAtText(const AdminEvent& e) {
    return e.createdAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The optional fields in their written order, as JSON values.
std::vector<std::pair<const char*, std::optional<Json>>> optionalFields(const AdminEvent& e) {
    // Keeps a missing value apart from an empty one: an empty string still appears in the JSON,
    // while eventSummary() drops it.
    const auto text = [](const std::optional<QString>& v) -> std::optional<Json> {
        if (!v)
            return std::nullopt;
        return Json(toStd(*v));
    };
    std::optional<Json> duration;
    // Tests for presence, not value, so a duration of 0 is kept.
    if (e.durationMs)
        duration = Json(*e.durationMs);
    return {{"status", text(e.status)},       {"provider", text(e.provider)},
            {"model", text(e.model)},         {"duration_ms", duration},
            {"user_id", text(e.userId)},      {"session_id", text(e.sessionId)},
            {"user_agent", text(e.userAgent)}};
}
} // namespace

QString eventAsJson(const AdminEvent& e) {
    Json json = Json::object();
    json["id"] = e.id;
    json["created_at"] = toStd(createdAtText(e));
    json["category"] = toStd(e.category);
    json["name"] = toStd(e.name);
    for (auto& [key, value] : optionalFields(e))
        if (value)
            json[key] = *value;
    // Anything but an object becomes {}, so readers of the JSON can rely on the type.
    json["metadata"] = e.metadata.is_object() ? e.metadata : Json::object();
    return fromStd(json.dump(2));
}

QString eventSummary(const AdminEvent& e) {
    QString out;
    const auto line = [&out](const char* key, const QString& value) {
        if (!value.isEmpty())
            out += QString::fromLatin1(key) + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    line("id", QString::number(e.id));
    line("created_at", createdAtText(e));
    line("category", e.category);
    line("name", e.name);
    // Strings are taken without JSON quotes, giving "status: success"; the duration is dumped as a
    // bare number.
    for (auto& [key, value] : optionalFields(e))
        if (value)
            line(key,
                 value->is_string() ? fromStd(value->get<std::string>()) : fromStd(value->dump()));
    return out;
}

QString metadataText(const AdminEvent& e) {
    if (!e.metadata.is_object() || e.metadata.empty())
        return QStringLiteral("(empty)");
    return fromStd(e.metadata.dump(2));
}

QString eventLogLine(const AdminEvent& e) {
    // The indented JSON makes this entry span several lines.
    return QStringLiteral("[admin-event #") + QString::number(e.id) + QStringLiteral("] ") +
           eventAsJson(e);
}

// A missing or unknown status falls through to the grey at the end.
QColor statusColor(const std::optional<QString>& status) {
    if (status == QStringLiteral("success"))
        return QColor(0x10, 0xB9, 0x81);
    if (status == QStringLiteral("timeout") || status == QStringLiteral("client_error"))
        return QColor(0xF5, 0x9E, 0x0B);
    if (status == QStringLiteral("error"))
        return QColor(0xEF, 0x44, 0x44);
    return QColor(0x64, 0x74, 0x8B);
}

QString clockTime(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace qv::admin::events
