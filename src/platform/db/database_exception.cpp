#include "platform/db/database_exception.h"

namespace qv::db {

namespace {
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

} // namespace qv::db
