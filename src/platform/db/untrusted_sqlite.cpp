#include "platform/db/untrusted_sqlite.h"

#include "base/errors.h"

#include <QUrl>
#include <sqlite3.h>

namespace qv::db {

void restrictUntrusted(sqlite3* db) {
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kUntrustedMaxLength);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kUntrustedMaxSqlLength);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, kUntrustedMaxColumns);
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 100);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 8);
    sqlite3_limit(db, SQLITE_LIMIT_VDBE_OP, 25'000);
    sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    // Views, triggers and defaults in the file may not call functions with
    // side effects, and nothing may write to the file's internals.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
}

sqlite3* openUntrustedSqlite(const QString& path) {
    // immutable=1: no locks, no journal, no side files; the file stays untouched.
    const QByteArray uri =
        QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded) + QByteArrayLiteral("?immutable=1");
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw FormatError(QStringLiteral("cannot open %1: %2").arg(path, msg));
    }
    restrictUntrusted(db);
    return db;
}

} // namespace qv::db
