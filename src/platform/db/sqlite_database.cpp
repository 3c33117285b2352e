/*
 * Serialises work on one SQLite connection: callers wait at a gate on the UI thread, then post a
 * job to the worker and await its answer. Plain statements and batches release the gate as soon as
 * their job is posted, since the worker keeps the posting order. A transaction holds it until
 * COMMIT or the rollback has answered, and its own statements bypass it through runInside and
 * batchInside. closed_ is read after the gate is passed, so work queued behind a close fails
 * instead of reaching a closed connection.
 */
#include "platform/db/sqlite_database.h"

#include "base/errors.h"
#include "platform/db/sqlite_connection.h"
#include "platform/db/sqlite_worker.h"

namespace qv::db {

// A free gate with waiters still counts as taken. That state occurs during a handover, when a
// resumed holder has released and runs on; letting it acquire again here would overtake the queue.
bool Gate::Awaiter::await_ready() noexcept {
    if (gate->held_ || !gate->waiters_.empty())
        return false;
    gate->held_ = true;
    return true;
}

void Gate::release() {
    held_ = false;
    // Hand over in a loop rather than recursively: a resumed plain statement
    // releases again at once, and a long queue must not grow the stack.
    if (handingOver_)
        return;
    handingOver_ = true;
    // With statements A and B, transaction T and statement C queued, A and B release within their
    // resume, T keeps held_ true and so ends the loop, and C waits for T's own release.
    while (!held_ && !waiters_.empty()) {
        auto next = waiters_.front();
        waiters_.pop_front();
        held_ = true;
        next.resume();
    }
    handingOver_ = false;
}

namespace {

StateError closedError(const QString& path) {
    return StateError(QStringLiteral("the database %1 is closed").arg(path));
}

class SqliteTransaction final : public Transaction {
public:
    // Shared with running statements and batch committers, which may outlast the transaction
    // object. A batch committed after the end then fails in check() instead of running outside the
    // transaction.
    struct State {
        std::shared_ptr<SqliteDatabase> db;
        bool active = true;
        void check() const {
            if (!active)
                throw StateError(QStringLiteral("the transaction has already ended"));
        }
    };

    explicit SqliteTransaction(std::shared_ptr<SqliteDatabase> db)
        : state_(std::make_shared<State>(State{std::move(db)})) {}
    void end() { state_->active = false; }

protected:
    QCoro::Task<Result> run(Statement statement, bool collectRows) override {
        return runChecked(state_, std::move(statement), collectRows);
    }
    Batch::Committer batchCommitter() override {
        return [state = state_](std::vector<Statement> statements) {
            return commitChecked(state, std::move(statements));
        };
    }

private:
    static QCoro::Task<Result> runChecked(std::shared_ptr<State> state, Statement statement,
                                          bool collectRows) {
        state->check();
        co_return co_await state->db->runInside(std::move(statement), collectRows);
    }
    static QCoro::Task<> commitChecked(std::shared_ptr<State> state,
                                       std::vector<Statement> statements) {
        state->check();
        co_await state->db->batchInside(std::move(statements));
    }

    std::shared_ptr<State> state_;
};

} // namespace

SqliteDatabase::SqliteDatabase(QString path, std::shared_ptr<SqliteWorker> worker,
                               std::shared_ptr<SqliteConnection> connection)
    : path_(std::move(path)), worker_(std::move(worker)), connection_(std::move(connection)) {}

// Posts the close without waiting for it. The job owns the connection and runs after the jobs
// already queued, so it does not need this object.
SqliteDatabase::~SqliteDatabase() {
    if (!closed_)
        worker_->post([connection = connection_] { connection->close(); });
}

// The jobs below are built in plain functions, never inside a co_await
// expression: GCC 12 destroys a lambda temporary written there twice.
QCoro::Task<DatabaseExecutor::Result> SqliteDatabase::onWorker(Statement statement,
                                                               bool collectRows) {
    return worker_->call<Result>([connection = connection_, statement = std::move(statement),
                                  collectRows] { return connection->run(statement, collectRows); });
}

QCoro::Task<> SqliteDatabase::onWorker(std::vector<Statement> statements, bool ownTransaction) {
    return worker_->run([connection = connection_, statements = std::move(statements),
                         ownTransaction] { connection->runBatch(statements, ownTransaction); });
}

// The job keeps the pointer, not the text, so sql must stay valid until the worker has run it, as
// a string literal does.
QCoro::Task<> SqliteDatabase::onWorker(const char* sql) {
    return worker_->run([connection = connection_, sql] { connection->exec(sql); });
}

QCoro::Task<> SqliteDatabase::rollbackOnWorker() {
    return worker_->run([connection = connection_] { connection->rollbackQuietly(); });
}

QCoro::Task<> SqliteDatabase::closeOnWorker() {
    return worker_->run([connection = connection_] { connection->close(); });
}

void SqliteDatabase::markClosed() {
    closed_ = true;
    if (auto onClosed = std::exchange(onClosed_, {}))
        onClosed();
}

// Waits for a running transaction, so that transaction's fn must not await it. A second close
// passes the gate and returns without touching the connection.
QCoro::Task<> SqliteDatabase::close() {
    auto self = shared_from_this();
    co_await gate_.acquire();
    if (closed_) {
        gate_.release();
        co_return;
    }
    markClosed();
    auto done = closeOnWorker();
    gate_.release();
    co_await std::move(done);
}

QCoro::Task<DatabaseExecutor::Result> SqliteDatabase::run(Statement statement, bool collectRows) {
    auto self = shared_from_this();
    co_await gate_.acquire();
    if (closed_) {
        gate_.release();
        throw closedError(path_);
    }
    // Posted while the gate is held, so it reaches the worker before any
    // transaction that is waiting behind it.
    auto answer = onWorker(std::move(statement), collectRows);
    gate_.release();
    co_return co_await std::move(answer);
}

Batch::Committer SqliteDatabase::batchCommitter() {
    return [self = shared_from_this()](std::vector<Statement> statements) {
        return self->commitBatch(std::move(statements));
    };
}

QCoro::Task<> SqliteDatabase::commitBatch(std::vector<Statement> statements) {
    auto self = shared_from_this();
    co_await gate_.acquire();
    if (closed_) {
        gate_.release();
        throw closedError(path_);
    }
    auto done = onWorker(std::move(statements), true);
    gate_.release();
    co_await std::move(done);
}

QCoro::Task<> SqliteDatabase::runTransaction(std::function<QCoro::Task<>(Transaction&)> fn) {
    return runTransactionWith("BEGIN IMMEDIATE", std::move(fn));
}

// fn must work through txn: a statement awaited on the database itself would queue at the gate
// this transaction holds, and neither would go on.
QCoro::Task<> SqliteDatabase::runTransactionWith(const char* beginSql,
                                                 std::function<QCoro::Task<>(Transaction&)> fn) {
    auto self = shared_from_this();
    co_await gate_.acquire();
    if (closed_) {
        gate_.release();
        throw closedError(path_);
    }
    SqliteTransaction txn(self);
    std::exception_ptr error;
    bool begun = false;
    try {
        co_await onWorker(beginSql);
        begun = true;
        co_await fn(txn);
        // Ended before COMMIT is posted, so a statement issued late through a kept txn throws
        // instead of landing after COMMIT.
        txn.end();
        co_await onWorker("COMMIT");
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler.
        error = std::current_exception();
    }
    txn.end();
    // A failed BEGIN leaves nothing to undo, unlike a failed fn or COMMIT. The rollback is awaited
    // before the release, so the next holder does not start inside this transaction.
    if (error && begun)
        co_await rollbackOnWorker();
    gate_.release();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<DatabaseExecutor::Result> SqliteDatabase::runInside(Statement statement,
                                                                bool collectRows) {
    auto self = shared_from_this();
    if (closed_)
        throw closedError(path_);
    co_return co_await onWorker(std::move(statement), collectRows);
}

QCoro::Task<> SqliteDatabase::batchInside(std::vector<Statement> statements) {
    auto self = shared_from_this();
    if (closed_)
        throw closedError(path_);
    // No transaction of its own, because SQLite refuses a BEGIN inside another. A failure that fn
    // lets through rolls back the whole transaction.
    co_await onWorker(std::move(statements), false);
}

} // namespace qv::db
