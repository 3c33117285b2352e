#pragma once

#include "platform/db/database.h"

struct sqlite3;

namespace qv::db {

// The synchronous side of one connection. Used only from the worker thread
// (each method runs inside one worker job); throws DatabaseException for
// SQLite's failures and ArgumentError for statements that cannot be run.
class SqliteConnection {
public:
    // How long a statement waits, retrying, while another connection (another
    // process) holds a lock on the file, before it fails with SQLITE_BUSY.
    static constexpr int kBusyTimeoutMs = 5'000;

    // Creates the parent folders, then opens (creating) the file.
    explicit SqliteConnection(const QString& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    DatabaseExecutor::Result run(const Statement& statement, bool collectRows);
    // Statements of one batch; with ownTransaction they are wrapped in BEGIN
    // IMMEDIATE ... COMMIT and rolled back when one fails.
    void runBatch(const std::vector<Statement>& statements, bool ownTransaction);
    void exec(const char* sql);
    // Rolls back when a transaction is still open (SQLite ends some on its own
    // after an error); never throws.
    void rollbackQuietly() noexcept;
    void close() noexcept;
    bool isOpen() const { return db_ != nullptr; }

private:
    void checkOpen() const;

    sqlite3* db_ = nullptr;
};

} // namespace qv::db
