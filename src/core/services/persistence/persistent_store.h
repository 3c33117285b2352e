#pragma once

#include "base/json/json.h"

#include <QString>
#include <optional>

namespace qv {

class Preferences;

// Small JSON snapshots in the preferences, handed back only while at most three
// hours old, so a restart reopens recent work but never stale state.
class PersistentStore {
public:
    static constexpr qint64 kLifetimeMs = 3LL * 60 * 60 * 1000;

    explicit PersistentStore(Preferences& preferences) : preferences_(preferences) {}

    // Stores {"writtenAt": now in ms, "data": data}; true when stored.
    bool writeJson(const QString& key, const Json& data);
    // The same, stamped with the time the data was current rather than now.
    bool writeJson(const QString& key, const Json& data, qint64 writtenAtMs);
    // A copy of the stored object, or nothing. Damaged or stale entries are
    // deleted as they are read.
    std::optional<Json> readJson(const QString& key);
    void remove(const QString& key);

private:
    Preferences& preferences_;
};

} // namespace qv
