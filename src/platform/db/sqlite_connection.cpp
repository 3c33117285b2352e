/*
 * Runs statements on one SQLite handle and turns SQLite's result codes into exceptions. A single
 * statement goes through prepare, bind and step, and its Result is filled from the handle
 * afterwards; a batch goes the same way but keeps its compiled statements for reuse and can wrap
 * them all in one transaction. Every run starts with checkOpen, so a closed connection answers
 * StateError.
 */
#include "platform/db/sqlite_connection.h"

#include "base/errors.h"
#include "platform/db/database_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <sqlite3.h>

namespace qv::db {

namespace {

// Must run before any other call on the handle, which could replace the stored error. Once
// extended codes are on, rc carries them, and the mask recovers the primary one: 2067 & 0xff is
// 19, SQLITE_CONSTRAINT.
[[noreturn]] void fail(sqlite3* db, int rc, const QString& sql = {}) {
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    throw DatabaseException(rc & 0xff, extended, message, sql);
}

// Owns one compiled statement, so an exception from bind or step still finalizes it. Copying is
// off because two owners would finalize it twice; finalizing null does nothing.
struct Prepared {
    sqlite3_stmt* stmt = nullptr;
    Prepared() = default;
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    ~Prepared() { sqlite3_finalize(stmt); }
};

// Compiles exactly one statement: text after it other than blanks and comments
// is refused rather than silently dropped.
sqlite3_stmt* prepare(sqlite3* db, const QString& sql) {
    // tail points into this buffer, so it has to live until the rest of the text has been checked.
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        fail(db, rc, sql);
    // SQLite reports success without a statement when the text holds only blanks or comments.
    if (!stmt)
        throw ArgumentError(QStringLiteral("empty SQL statement"));
    const char* end = utf8.constData() + utf8.size();
    if (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        // Compiling the rest is the test: blanks and comments succeed with no statement, so
        // "SELECT 1; -- x" passes, while "SELECT 1; SELECT 2" yields a second statement and is
        // refused. Text that does not compile is refused as well.
        rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next, nullptr);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next) {
            sqlite3_finalize(stmt);
            throw ArgumentError(QStringLiteral("more than one SQL statement in: %1").arg(sql));
        }
    }
    return stmt;
}

void bind(sqlite3* db, sqlite3_stmt* stmt, const Statement& statement) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    // SQLite treats an unbound parameter as NULL, so a missing argument would otherwise go
    // unnoticed.
    if (expected != static_cast<int>(statement.args.size()))
        throw ArgumentError(QStringLiteral("%1 argument(s) given for %2 parameter(s) in: %3")
                                .arg(statement.args.size())
                                .arg(expected)
                                .arg(statement.sql));
    for (int i = 0; i < expected; ++i) {
        const Value& value = statement.args[static_cast<size_t>(i)];
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(value)) {
            // SQLite counts parameters from 1, the argument list from 0.
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (const auto* n = std::get_if<qint64>(&value)) {
            rc = sqlite3_bind_int64(stmt, i + 1, *n);
        } else if (const auto* d = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(stmt, i + 1, *d);
        } else if (const auto* s = std::get_if<QString>(&value)) {
            // A QByteArray's data is never null, so an empty text stays text.
            const QByteArray utf8 = s->toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, needed because utf8 is gone at the
            // end of this block.
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
        } else if (const auto* b = std::get_if<QByteArray>(&value)) {
            rc = sqlite3_bind_blob(stmt, i + 1, b->constData(), static_cast<int>(b->size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            fail(db, rc, statement.sql);
    }
}

Value column(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(stmt, i);
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: {
        // The text is fetched before its length: fetching may convert the value to UTF-8, and the
        // byte count must be that of the converted form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, i));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        const int size = sqlite3_column_bytes(stmt, i);
        // SQLite returns a null pointer for a zero-length blob; this keeps it an empty, non-null
        // array, distinct from SQL NULL.
        return size > 0 ? QByteArray(data, size) : QByteArray("");
    }
    default:
        return std::monostate{};
    }
}

// Steps a bound statement to its end, collecting rows into out when given.
void step(sqlite3* db, sqlite3_stmt* stmt, const QString& sql, Rows* out) {
    // Filled at the first row and then shared by all rows, so a result without rows carries no
    // column names.
    std::shared_ptr<const QStringList> names;
    const int count = sqlite3_column_count(stmt);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            fail(db, rc, sql);
        // Unwanted rows are still stepped over, since the statement has finished its work only at
        // SQLITE_DONE.
        if (!out)
            continue;
        if (!names) {
            QStringList list;
            for (int i = 0; i < count; ++i)
                list << QString::fromUtf8(sqlite3_column_name(stmt, i));
            names = std::make_shared<const QStringList>(std::move(list));
        }
        std::vector<Value> values;
        values.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            values.push_back(column(stmt, i));
        out->emplace_back(names, std::move(values));
    }
}

} // namespace

SqliteConnection::SqliteConnection(const QString& path) {
    if (path != QLatin1String(":memory:")) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            throw DatabaseException(SQLITE_CANTOPEN, SQLITE_CANTOPEN,
                                    QStringLiteral("cannot create the folder %1").arg(folder));
    }
    // Only the worker thread touches the handle, one job at a time: SQLite's own
    // per-call locking is not needed.
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The destructor does not run when a constructor throws, so the handle is closed here, after
    // its message has been read.
    if (rc != SQLITE_OK) {
        const QString message =
            db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        close();
        throw DatabaseException(rc & 0xff, rc, message + QStringLiteral(" (%1)").arg(path));
    }
    // From here on result codes arrive in extended form, which is why fail masks them.
    sqlite3_extended_result_codes(db_, 1);
    // Without it a reader in another process makes a write fail at once.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

SqliteConnection::~SqliteConnection() {
    close();
}

void SqliteConnection::checkOpen() const {
    if (!db_)
        throw StateError(QStringLiteral("the database connection is closed"));
}

DatabaseExecutor::Result SqliteConnection::run(const Statement& statement, bool collectRows) {
    checkOpen();
    Prepared prepared;
    prepared.stmt = prepare(db_, statement.sql);
    bind(db_, prepared.stmt, statement);
    DatabaseExecutor::Result result;
    step(db_, prepared.stmt, statement.sql, collectRows ? &result.rows : nullptr);
    // Both values belong to the connection, not the statement: after a SELECT they still describe
    // an earlier write.
    result.lastInsertId = sqlite3_last_insert_rowid(db_);
    result.changes = sqlite3_changes(db_);
    return result;
}

// Runs the statements in order and stops at the first failure. Without ownTransaction it neither
// commits nor rolls back, leaving that to whoever opened the surrounding transaction.
void SqliteConnection::runBatch(const std::vector<Statement>& statements, bool ownTransaction) {
    checkOpen();
    // IMMEDIATE takes the write lock up front, so a busy database shows before any statement has
    // run. A failed BEGIN leaves nothing to roll back and so stays outside the try.
    if (ownTransaction)
        exec("BEGIN IMMEDIATE");
    // Bulk inserts repeat one SQL text: compile it once per batch.
    QHash<QString, sqlite3_stmt*> compiled;
    try {
        const QString* previousSql = nullptr;
        sqlite3_stmt* stmt = nullptr;
        for (const Statement& statement : statements) {
            // A run of equal texts skips the hash lookup. The pointer stays valid because the list
            // does not change during the loop.
            if (!previousSql || statement.sql != *previousSql) {
                sqlite3_stmt*& cached = compiled[statement.sql];
                // If prepare throws, the new entry stays null, which the cleanup can finalize
                // harmlessly.
                if (!cached)
                    cached = prepare(db_, statement.sql);
                stmt = cached;
                previousSql = &statement.sql;
            }
            // A statement that has been stepped must be reset before SQLite accepts new bindings.
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            bind(db_, stmt, statement);
            step(db_, stmt, statement.sql, nullptr);
        }
        for (sqlite3_stmt* each : std::as_const(compiled))
            sqlite3_finalize(each);
        // Cleared before COMMIT, so that a failing COMMIT does not make the handler finalize the
        // same statements again.
        compiled.clear();
        if (ownTransaction)
            exec("COMMIT");
    } catch (...) {
        for (sqlite3_stmt* each : std::as_const(compiled))
            sqlite3_finalize(each);
        if (ownTransaction)
            rollbackQuietly();
        throw;
    }
}

void SqliteConnection::exec(const char* sql) {
    checkOpen();
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(db_, rc, QString::fromUtf8(sql));
}

void SqliteConnection::rollbackQuietly() noexcept {
    // SQLite ends the transaction by itself on some errors, such as a full disk; autocommit is
    // then back on and a ROLLBACK would only fail.
    if (db_ && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteConnection::close() noexcept {
    if (db_) {
        sqlite3_close_v2(db_);
        // The null handle makes a second close do nothing and is what checkOpen tests.
        db_ = nullptr;
    }
}

} // namespace qv::db
