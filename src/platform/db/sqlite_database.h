#pragma once

#include "platform/db/database.h"

#include <coroutine>
#include <deque>

namespace qv::db {

class SqliteConnection;
class SqliteWorker;

// Lets one holder at a time through, in arrival order; UI thread only. Plain
// statements pass through it (hold and release at once) so that they queue
// behind a running transaction; a transaction holds it until it ends.
class Gate {
public:
    struct Awaiter {
        Gate* gate;
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> h) { gate->waiters_.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter acquire() { return Awaiter{this}; }
    void release();

private:
    bool held_ = false;
    bool handingOver_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

class SqliteDatabase final : public Database, public std::enable_shared_from_this<SqliteDatabase> {
public:
    SqliteDatabase(QString path, std::shared_ptr<SqliteWorker> worker,
                   std::shared_ptr<SqliteConnection> connection);
    ~SqliteDatabase() override;

    QString path() const override { return path_; }
    bool isOpen() const override { return !closed_; }
    QCoro::Task<> close() override;

    // Called once the database is closed (the factory forgets the path).
    void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

    // Runs fn in a transaction opened with beginSql (the open's exclusive one).
    QCoro::Task<> runTransactionWith(const char* beginSql,
                                     std::function<QCoro::Task<>(Transaction&)> fn);

    // Statements of a running transaction: they skip the gate the transaction holds.
    QCoro::Task<Result> runInside(Statement statement, bool collectRows);
    QCoro::Task<> batchInside(std::vector<Statement> statements);

protected:
    QCoro::Task<Result> run(Statement statement, bool collectRows) override;
    Batch::Committer batchCommitter() override;
    QCoro::Task<> runTransaction(std::function<QCoro::Task<>(Transaction&)> fn) override;

private:
    QCoro::Task<> commitBatch(std::vector<Statement> statements);
    QCoro::Task<Result> onWorker(Statement statement, bool collectRows);
    QCoro::Task<> onWorker(std::vector<Statement> statements, bool ownTransaction);
    QCoro::Task<> onWorker(const char* sql);
    QCoro::Task<> rollbackOnWorker();
    QCoro::Task<> closeOnWorker();
    void markClosed();

    QString path_;
    std::shared_ptr<SqliteWorker> worker_;
    std::shared_ptr<SqliteConnection> connection_;
    std::function<void()> onClosed_;
    Gate gate_;
    bool closed_ = false;
};

} // namespace qv::db
