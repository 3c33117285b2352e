#pragma once

// Database files made by other programs (EasyWorship Bibles and songs) are
// read as hostile input: read-only and immutable, schema code not trusted, and
// limits tight enough that a small damaged file cannot make SQLite allocate
// tens of megabytes or parse huge statements.

#include <QString>

struct sqlite3;

namespace qv::db {

// Longest text or blob a row may hand out (a compressed Bible book is far less).
inline constexpr int kUntrustedMaxLength = 4 * 1024 * 1024;
// Longest statement, the file's own schema included.
inline constexpr int kUntrustedMaxSqlLength = 16 * 1024;
// Most columns of a table, index or result.
inline constexpr int kUntrustedMaxColumns = 128;

// Opens the file at path for reading only, with the limits above in force
// before its schema is read. Throws FormatError ("cannot open <path>: ...").
// The caller closes the handle with sqlite3_close_v2.
sqlite3* openUntrustedSqlite(const QString& path);

// The limits and defensive settings themselves, for a handle just opened.
void restrictUntrusted(sqlite3* db);

} // namespace qv::db
