/*
 * Exercises transactions and batches of the database layer against a real SQLite file. Each test
 * starts with a new table whose unique column supplies a statement that can be made to fail, and
 * then checks the row count to see what was committed and what was rolled back. The coroutine
 * bodies are handed to the database's transaction call and driven to their end by run(), which
 * returns their value or throws their exception. Two tests also bring in a competitor: a statement
 * issued beside an open transaction, and a second connection holding a read lock from its own
 * thread.
 */
#include "db_test_support.h"

#include "base/async/deferred.h"
#include "base/errors.h"
#include "platform/db/database_exception.h"
#include "support/test_util.h"

#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

using namespace qv::db;
using qv::db::test::DatabaseTest;
using qv::test::run;
using qv::test::waitUntil;

namespace {

struct BodyFailed : std::runtime_error {
    BodyFailed() : std::runtime_error("body failed") {}
};

class TransactionTest : public DatabaseTest {
protected:
    // The base SetUp must come first, since it creates and installs the factory that
    // databaseFactory() is then asked for.
    void SetUp() override {
        DatabaseTest::SetUp();
        db = run(databaseFactory().open(file("txn.db")));
        // UNIQUE lets a test provoke an error by inserting a value twice. INTEGER PRIMARY KEY
        // numbers the rows of an empty table from 1, which the expected ids below rely on.
        run(db->execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT UNIQUE)")));
    }
    qint64 count() {
        return run(db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM t")))
            .at(0)
            .integer(QStringLiteral("n"));
    }
    std::shared_ptr<Database> db;
};

TEST_F(TransactionTest, ExcludesOutsideStatementsUntilItEnds) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "body throws" : "body succeeds");
        // The succeeding round commits "first" and "second"; left in place, they would break the
        // UNIQUE rule when the failing round inserts them again.
        run(db->execute(QStringLiteral("DELETE FROM t")));
        qv::Deferred<void> gate;
        bool bodyDone = false;
        bool outsideDone = false;
        bool outsideSawBody = false;
        // No COUNT can give -1, so a read that never happened cannot pass for an empty table.
        qint64 outsideCount = -1;
        bool atGate = false;

        auto body = [&](Transaction& txn) -> QCoro::Task<> {
            co_await txn.execute(QStringLiteral("INSERT INTO t (x) VALUES (?)"),
                                 params(QStringLiteral("first")));
            atGate = true;
            co_await gate;
            // Everything the outside call posted so far has been answered by now.
            co_await txn.execute(QStringLiteral("INSERT INTO t (x) VALUES (?)"),
                                 params(QStringLiteral("second")));
            // Sampled while the transaction is still open: the round trip of the second insert
            // gave a wrongly admitted outside statement time to finish and set its flag.
            outsideSawBody = outsideDone;
            bodyDone = true;
            if (fails)
                throw BodyFailed();
        };
        auto runTxn = [&]() -> QCoro::Task<> { co_await db->transaction(body); };
        auto outside = [&]() -> QCoro::Task<> {
            const Rows rows = co_await db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM t"));
            outsideCount = rows.at(0).integer(QStringLiteral("n"));
            outsideDone = true;
        };

        std::exception_ptr txnError;
        bool txnDone = false;
        // Catches the error inside the coroutine, so that success and failure both end in txnDone
        // and the test can wait on one flag. The exception is kept to check its type later.
        auto txnTask = [&]() -> QCoro::Task<> {
            try {
                co_await runTxn();
            } catch (...) {
                txnError = std::current_exception();
            }
            txnDone = true;
        };
        auto t1 = txnTask();
        // The outside call comes while the body holds the transaction open.
        ASSERT_TRUE(waitUntil([&] { return atGate; }));
        // Started before the gate opens, so the read is requested between the two inserts of the
        // body. If it were let in there, it would count 1 row, a number neither outcome allows.
        auto t2 = outside();
        EXPECT_FALSE(outsideDone);
        // Only now may the body go on to its second insert and then end or throw.
        gate.resolve();
        ASSERT_TRUE(waitUntil([&] { return txnDone && outsideDone; }));

        EXPECT_TRUE(bodyDone);
        EXPECT_FALSE(outsideSawBody) << "the outside statement ran inside the transaction";
        if (fails) {
            ASSERT_TRUE(txnError);
            EXPECT_THROW(std::rethrow_exception(txnError), BodyFailed) << "rethrown as it was";
            EXPECT_EQ(outsideCount, 0) << "rolled back before the outside statement ran";
            EXPECT_EQ(count(), 0);
        } else {
            EXPECT_FALSE(txnError);
            // Both inserts are visible together: 2 after a commit, against 0 after the rollback in
            // the other branch.
            EXPECT_EQ(outsideCount, 2) << "the outside statement ran after the commit";
            EXPECT_EQ(count(), 2);
        }
    }
}

TEST_F(TransactionTest, ReturnsTheBodysValueAndItsHandleEndsWithIt) {
    auto body = [&](Transaction& txn) -> QCoro::Task<qint64> {
        Columns values{{QStringLiteral("x"), QStringLiteral("kept")}};
        co_return co_await txn.insert(QStringLiteral("t"), values);
    };
    // The insert's result passes through the body's co_return and out of transaction(). It is the
    // row id, 1 for the first row of the empty table.
    EXPECT_EQ(run(db->transaction(body)), 1);
    EXPECT_EQ(count(), 1);

    // A batch made on the handle but committed after the transaction ended is refused.
    Batch late(Batch::Committer{});
    auto makeLate = [&](Transaction& txn) -> QCoro::Task<> {
        // Moves the batch into a variable that outlives the body, so it can be used after its
        // transaction has committed.
        late = txn.batch();
        co_return;
    };
    run(db->transaction(makeLate));
    // Chosen because it would show: if the late batch got through, the one row kept above would be
    // gone and the count 0.
    late.execute(QStringLiteral("DELETE FROM t"));
    EXPECT_THROW(run(late.commit()), qv::StateError);
    EXPECT_EQ(count(), 1);
}

TEST_F(TransactionTest, AFailingCommitOrBeginLeavesTheDatabaseUsable) {
    // A statement error inside the body rolls back like any other exception.
    auto body = [&](Transaction& txn) -> QCoro::Task<> {
        co_await txn.execute(QStringLiteral("INSERT INTO t (x) VALUES ('a')"));
        // Repeats 'a' and so breaks the UNIQUE rule. The first insert had succeeded, so a count of
        // 0 proves that it was undone.
        co_await txn.execute(QStringLiteral("INSERT INTO t (x) VALUES ('a')"));
    };
    EXPECT_THROW(run(db->transaction(body)), DatabaseException);
    EXPECT_EQ(count(), 0);
    // BEGIN inside a transaction body fails, and the outer one still rolls back.
    auto nested = [&](Transaction& txn) -> QCoro::Task<> {
        co_await txn.execute(QStringLiteral("INSERT INTO t (x) VALUES ('b')"));
        // SQLite does not nest transactions with BEGIN, so this statement raises an error, which
        // leaves the body as an exception and takes the row 'b' with it.
        co_await txn.execute(QStringLiteral("BEGIN"));
    };
    EXPECT_THROW(run(db->transaction(nested)), DatabaseException);
    EXPECT_EQ(count(), 0);
    auto ok = [&](Transaction& txn) -> QCoro::Task<> {
        co_await txn.execute(QStringLiteral("INSERT INTO t (x) VALUES ('c')"));
    };
    // Would fail at its own BEGIN if one of the failures above had left a transaction open on the
    // connection.
    run(db->transaction(ok));
    EXPECT_EQ(count(), 1);
}

TEST_F(TransactionTest, BatchCommitsAllOrNothing) {
    auto batch = db->batch();
    // Queues v0 to v999, which get the ids 1 to 1000, so v999 is row 1000. The update queued
    // behind them finds that row only if the statements run in the order they were added, and it
    // brings the size to 1001.
    for (int i = 0; i < 1000; ++i)
        batch.insert(QStringLiteral("t"), {{QStringLiteral("x"), QStringLiteral("v%1").arg(i)}},
                     ConflictAlgorithm::Replace);
    batch.execute(QStringLiteral("UPDATE t SET x = ? WHERE x = ?"),
                  params(QStringLiteral("last"), QStringLiteral("v999")));
    EXPECT_EQ(batch.size(), 1001u);
    run(batch.commit());
    // A successful commit empties the batch.
    EXPECT_EQ(batch.size(), 0u);
    EXPECT_EQ(count(), 1000);
    EXPECT_EQ(run(db->rawQuery(QStringLiteral("SELECT x FROM t WHERE id = 1000")))
                  .at(0)
                  .text(QStringLiteral("x")),
              QStringLiteral("last"));

    // A failure in the middle leaves nothing of the batch behind.
    auto failing = db->batch();
    failing.insert(QStringLiteral("t"), {{QStringLiteral("x"), QStringLiteral("new")}});
    // "v1" is already stored and no conflict algorithm is given, so this insert fails. "new"
    // before it must be undone and "newer" behind it must not be stored, which leaves the count at
    // 1000.
    failing.insert(QStringLiteral("t"), {{QStringLiteral("x"), QStringLiteral("v1")}});
    failing.insert(QStringLiteral("t"), {{QStringLiteral("x"), QStringLiteral("newer")}});
    EXPECT_THROW(run(failing.commit()), DatabaseException);
    EXPECT_EQ(count(), 1000);
    EXPECT_TRUE(run(db->rawQuery(QStringLiteral("SELECT 1 FROM t WHERE x = 'new'"))).empty());
}

TEST_F(TransactionTest, ABatchOnATransactionBelongsToIt) {
    auto fill = [&](Transaction& txn, bool fail) -> QCoro::Task<> {
        auto batch = txn.batch();
        for (int i = 0; i < 10; ++i)
            batch.insert(QStringLiteral("t"),
                         {{QStringLiteral("x"), QStringLiteral("b%1").arg(i)}});
        // Committing a batch made on the handle does not end the surrounding transaction: the
        // exception thrown afterwards still takes back all ten rows.
        co_await batch.commit();
        if (fail)
            throw BodyFailed();
    };
    auto failing = [&](Transaction& txn) { return fill(txn, true); };
    EXPECT_THROW(run(db->transaction(failing)), BodyFailed);
    EXPECT_EQ(count(), 0) << "rolled back with its transaction";
    auto succeeding = [&](Transaction& txn) { return fill(txn, false); };
    run(db->transaction(succeeding));
    EXPECT_EQ(count(), 10);
}

// Another program reading the file in a transaction (here a connection on a
// thread of its own) holds its lock for a while: every kind of write waits
// for the read to end instead of failing with "database is locked".
TEST_F(TransactionTest, WritesWaitWhileAnotherConnectionReads) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file("txn.db").toUtf8().constData(), &other, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    // Atomic because the reader thread writes these flags while the test's thread reads them.
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
    std::thread reader([&] {
        // A plain BEGIN takes no lock yet; the SELECT does, and the open transaction keeps it
        // until COMMIT.
        sqlite3_exec(other, "BEGIN; SELECT COUNT(*) FROM t;", nullptr, nullptr, nullptr);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // Set before the COMMIT, not after it: a write that gets through as soon as the lock falls
        // must already find the flag true.
        released = true;
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    ASSERT_TRUE(waitUntil([&] { return holding.load(); }));

    // The error is stored instead of leaving the test at once, because destroying a std::thread
    // that was not joined ends the program.
    std::exception_ptr failure;
    try {
        run(db->execute(QStringLiteral("INSERT INTO t (x) VALUES ('plain')")));
        auto body = [](Transaction& txn) -> QCoro::Task<> {
            co_await txn.execute(QStringLiteral("INSERT INTO t (x) VALUES ('in a transaction')"));
        };
        run(db->transaction(body));
        auto batch = db->batch();
        batch.insert(QStringLiteral("t"), {{QStringLiteral("x"), QStringLiteral("batched")}});
        run(batch.commit());
    } catch (...) {
        failure = std::current_exception();
    }
    // Must be read before join(): by then the reader has always set the flag, and the check would
    // prove nothing.
    const bool waited = released.load();
    reader.join();
    // Closed after the join, since the thread uses this connection until its COMMIT.
    sqlite3_close(other);
    if (failure)
        ADD_FAILURE() << qv::describeException(failure).toStdString();
    EXPECT_TRUE(waited) << "the writes ended before the read did";
    EXPECT_EQ(count(), 3);
}

} // namespace
