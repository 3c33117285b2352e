/*
 * Composes the text of a SQLite failure and sorts its result codes into a few causes a user can
 * understand. storageFailureReason words the cause that storageFailureOf picks, and falls back to
 * SQLite's message when no cause fits.
 */
#include "platform/db/database_exception.h"

#include <sqlite3.h>

namespace qv::db {

namespace {
// The SQL is filled into a template of its own, so a %1 inside SQLite's message is not taken for
// its place.
QString describe(int code, const QString& message, const QString& sql) {
    QString text = QStringLiteral("SQLite error %1: %2").arg(code).arg(message);
    if (!sql.isEmpty())
        text += QStringLiteral(" (in: %1)").arg(sql);
    return text;
}
} // namespace

DatabaseException::DatabaseException(int code, int extendedCode, const QString& sqliteMessage,
                                     const QString& sql)
    : Error(describe(code, sqliteMessage, sql)), code_(code), extendedCode_(extendedCode),
      sqliteMessage_(sqliteMessage), sql_(sql) {}

// The extended code is tested first because its primary code is plain SQLITE_IOERR: 4874 & 0xff is
// 10, which the switch below would report as diskError.
StorageFailure storageFailureOf(const DatabaseException& error) {
    // No room to grow the shared-memory file of the write-ahead log: SQLite
    // writes its pages out first exactly so that a full disk shows here.
    if (error.extendedCode() == SQLITE_IOERR_SHMSIZE)
        return StorageFailure::diskFull;
    switch (error.code()) {
    case SQLITE_FULL:
        return StorageFailure::diskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StorageFailure::heldElsewhere;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return StorageFailure::readOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return StorageFailure::damaged;
    case SQLITE_IOERR:
        return StorageFailure::diskError;
    // Failures that say nothing about the file's state, such as SQLITE_CONSTRAINT, end here.
    default:
        return StorageFailure::other;
    }
}

QString storageFailureReason(const DatabaseException& error, const QString& what) {
    switch (storageFailureOf(error)) {
    case StorageFailure::diskFull:
        return QStringLiteral("the disk is full");
    case StorageFailure::heldElsewhere:
        return what + QStringLiteral(" is in use by another program (locked)");
    case StorageFailure::readOnly:
        return what + QStringLiteral(" cannot be written (read-only)");
    case StorageFailure::damaged:
        return what + QStringLiteral(" is damaged");
    case StorageFailure::diskError:
        return QStringLiteral("the disk could not be read or written");
    case StorageFailure::other:
        // Leaves the switch for the fallback below, which prefers SQLite's bare message to the
        // longer text that includes the SQL.
        break;
    }
    return error.sqliteMessage().isEmpty() ? error.message() : error.sqliteMessage();
}

} // namespace qv::db
