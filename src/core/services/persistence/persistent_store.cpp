/*
 * Wraps each JSON object with the time it was written and keeps it as one text value in the
 * preferences. Reading checks the wrapper and then its age, and removes whatever fails either
 * test, so the next read of that key finds nothing.
 */
#include "core/services/persistence/persistent_store.h"

#include "base/time/time_source.h"
#include "core/services/persistence/preferences.h"

namespace qv {

bool PersistentStore::writeJson(const QString& key, const Json& data) {
    return writeJson(key, data, nowMs());
}

bool PersistentStore::writeJson(const QString& key, const Json& data, qint64 writtenAtMs) {
    Json snapshot = Json::object();
    snapshot["writtenAt"] = writtenAtMs;
    // Anything but an object is stored as {}, since readJson() would reject the entry as damaged.
    snapshot["data"] = data.is_object() ? data : Json::object();
    return preferences_.setString(key, QString::fromUtf8(dumpJson(snapshot)));
}

std::optional<Json> PersistentStore::readJson(const QString& key) {
    const auto text = preferences_.getString(key);
    // getString() gives nothing both for a missing key and for another type; contains() tells them
    // apart.
    if (!text) {
        // A value of another type under a snapshot key is damage too.
        if (preferences_.contains(key))
            preferences_.remove(key);
        return std::nullopt;
    }
    const auto parsed = tryParseJson(text->toUtf8());
    const Json* data = parsed ? jsonObject(*parsed, "data") : nullptr;
    const auto writtenAt = parsed ? jsonInt(*parsed, "writtenAt") : std::nullopt;
    if (!parsed || !parsed->is_object() || !data || !writtenAt) {
        preferences_.remove(key);
        return std::nullopt;
    }
    // A snapshot from the future (clock moved back) counts as fresh.
    if (nowMs() - *writtenAt <= kLifetimeMs)
        return *data;
    preferences_.remove(key);
    return std::nullopt;
}

void PersistentStore::remove(const QString& key) {
    preferences_.remove(key);
}

} // namespace qv
