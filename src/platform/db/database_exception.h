#pragma once

#include "base/errors.h"

namespace qv::db {

// A statement, an open or a close failed inside SQLite.
class DatabaseException : public Error {
public:
    // code is SQLite's primary result code (SQLITE_CONSTRAINT, ...), extendedCode
    // the extended one; sql is the statement that failed, when there was one.
    DatabaseException(int code, int extendedCode, const QString& sqliteMessage,
                      const QString& sql = {});

    int code() const { return code_; }
    int extendedCode() const { return extendedCode_; }
    const QString& sqliteMessage() const { return sqliteMessage_; }
    const QString& sql() const { return sql_; }

private:
    int code_;
    int extendedCode_;
    QString sqliteMessage_;
    QString sql_;
};

// What a failed statement means for someone who only wants to know why:
// the disk is full, another program holds the file, and so on.
enum class StorageFailure { diskFull, heldElsewhere, readOnly, damaged, diskError, other };

StorageFailure storageFailureOf(const DatabaseException& error);

// The reason in the operator's words, naming the file as `what` ("the song
// library"): "the disk is full", "the song library is in use by another
// program (locked)", ...; SQLite's own message for anything else.
QString storageFailureReason(const DatabaseException& error, const QString& what);

} // namespace qv::db
