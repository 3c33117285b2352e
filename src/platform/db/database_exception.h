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

} // namespace qv::db
