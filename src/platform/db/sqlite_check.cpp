/*
 * Probes the linked SQLite with a throwaway in-memory database.
 */
#include "platform/db/sqlite_check.h"

#include "base/errors.h"

#include <sqlite3.h>

namespace qv::db {

void ensureSqliteReady() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // A failed open usually still yields a handle, which has to be closed.
        sqlite3_close(db);
        throw StateError("SQLite could not open an in-memory database");
    }
    char* message = nullptr;
    // The result is kept so that the message and the handle are released before the throw.
    const int rc =
        sqlite3_exec(db, "CREATE VIRTUAL TABLE t USING fts5(x)", nullptr, nullptr, &message);
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw StateError("SQLite was built without the FTS5 extension");
}

} // namespace qv::db
