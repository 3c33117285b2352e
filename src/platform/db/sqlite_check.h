#pragma once

namespace qv::db {

// Loads SQLite by opening and closing an in-memory database, and checks that it
// was built with FTS5. Throws StateError when either fails.
void ensureSqliteReady();

} // namespace qv::db
