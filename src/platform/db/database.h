#pragma once

#include "platform/db/row.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace qv::db {

// What an insert does when it meets a uniqueness or other constraint.
enum class ConflictAlgorithm { None, Rollback, Abort, Fail, Ignore, Replace };

// Column/value pairs of one insert, in the order the columns are written.
using Columns = std::vector<std::pair<QString, Value>>;

// One SQL text with its bound arguments.
struct Statement {
    QString sql;
    Args args;
};

// Builds "INSERT [OR ...] INTO "table" ("a", "b") VALUES (?, ?)". Table and
// column names come from code and are quoted; the values stay bound arguments.
Statement insertStatement(const QString& table, Columns values,
                          ConflictAlgorithm conflict = ConflictAlgorithm::None);

// Statements collected on the UI thread and run as one job on the worker,
// without per-statement results. Committed on a database, the batch is its own
// transaction; committed on a transaction handle, it belongs to that
// transaction.
class Batch {
public:
    using Committer = std::function<QCoro::Task<>(std::vector<Statement>)>;
    explicit Batch(Committer committer) : committer_(std::move(committer)) {}

    void execute(QString sql, Args args = {});
    void insert(const QString& table, Columns values,
                ConflictAlgorithm conflict = ConflictAlgorithm::None);
    std::size_t size() const { return statements_.size(); }

    // Runs every collected statement; the batch is empty afterwards. When one
    // fails, the batch's own transaction is rolled back and the error thrown.
    QCoro::Task<> commit();

private:
    struct InsertShape {
        QString table;
        ConflictAlgorithm conflict = ConflictAlgorithm::None;
        QStringList columns;
        QString sql;
    };

    Committer committer_;
    std::vector<Statement> statements_;
    InsertShape lastInsert_;
};

// The calls shared by a database and a transaction handle. Every statement runs
// on the factory's worker thread; the awaiting coroutine resumes on the UI loop.
class DatabaseExecutor {
public:
    virtual ~DatabaseExecutor() = default;

    QCoro::Task<> execute(QString sql, Args args = {});
    QCoro::Task<Rows> rawQuery(QString sql, Args args = {});
    // Returns the new row's id, or 0 when the conflict rule skipped the row.
    QCoro::Task<qint64> insert(QString table, Columns values,
                               ConflictAlgorithm conflict = ConflictAlgorithm::None);
    Batch batch() { return Batch(batchCommitter()); }

    struct Result {
        Rows rows;
        qint64 lastInsertId = 0;
        int changes = 0;
    };

protected:
    virtual QCoro::Task<Result> run(Statement statement, bool collectRows) = 0;
    virtual Batch::Committer batchCommitter() = 0;
};

// The handle a transaction body runs its statements on. It is valid only while
// the body runs; calls after the transaction ended throw StateError.
class Transaction : public DatabaseExecutor {};

// One open database (one connection, shared by every opener of its path).
class Database : public DatabaseExecutor {
public:
    virtual QString path() const = 0;
    virtual bool isOpen() const = 0;

    // Runs fn inside BEGIN IMMEDIATE ... COMMIT. While it runs, every other
    // call on this database waits until the transaction ends, so the body must
    // use the handle it is given (awaiting the database itself inside the body
    // never finishes). An exception from fn rolls back and is rethrown.
    // fn: Transaction& -> QCoro::Task<T>; the transaction returns that T.
    // GCC 12 destroys a lambda temporary written inside a co_await expression
    // twice: a lambda that captures anything by value (a shared_ptr, a QString)
    // goes into a local variable first, `auto body = [...](Transaction& t) ...;
    // co_await db->transaction(body);`.
    template <typename Fn> auto transaction(Fn fn) -> std::invoke_result_t<Fn&, Transaction&>;

    // Waits for calls already made, then closes the connection; later calls
    // throw StateError, and the next open of the path opens it afresh.
    virtual QCoro::Task<> close() = 0;

protected:
    virtual QCoro::Task<> runTransaction(std::function<QCoro::Task<>(Transaction&)> fn) = 0;
};

template <typename Fn>
auto Database::transaction(Fn fn) -> std::invoke_result_t<Fn&, Transaction&> {
    using T = typename std::invoke_result_t<Fn&, Transaction&>::value_type;
    if constexpr (std::is_void_v<T>) {
        std::function<QCoro::Task<>(Transaction&)> body = std::move(fn);
        co_await runTransaction(std::move(body));
    } else {
        std::optional<T> result;
        std::function<QCoro::Task<>(Transaction&)> body =
            [&fn, &result](Transaction& txn) -> QCoro::Task<> { result.emplace(co_await fn(txn)); };
        co_await runTransaction(std::move(body));
        co_return std::move(*result);
    }
}

} // namespace qv::db
