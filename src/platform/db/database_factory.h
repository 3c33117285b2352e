#pragma once

#include "platform/db/database.h"

#include <functional>
#include <memory>

namespace qv::db {

struct OpenOptions {
    // The schema version kept in SQLite's user_version; 0 leaves it alone and
    // runs neither onCreate nor onUpgrade.
    int version = 0;
    // Runs first, outside any transaction (for example "PRAGMA foreign_keys = ON").
    std::function<QCoro::Task<>(DatabaseExecutor&)> onConfigure;
    // Run when the stored version (0 for a new file) differs from version,
    // together with setting user_version in one exclusive transaction. When they
    // fail, everything is rolled back, the connection is closed and the open
    // fails with their error.
    std::function<QCoro::Task<>(DatabaseExecutor&, int version)> onCreate;
    std::function<QCoro::Task<>(DatabaseExecutor&, int oldVersion, int newVersion)> onUpgrade;
};

class DatabaseFactory {
public:
    virtual ~DatabaseFactory() = default;

    // Opens (creating the file and its parent folders) or returns the one
    // connection of path. Opens of one path made while it is opening share that
    // opening, and with it the first caller's options.
    virtual QCoro::Task<std::shared_ptr<Database>> open(QString path, OpenOptions options = {}) = 0;
};

// The process-wide factory, set once at start-up.
void setDatabaseFactory(std::shared_ptr<DatabaseFactory> factory);
// Throws StateError while no factory is set.
DatabaseFactory& databaseFactory();

} // namespace qv::db
