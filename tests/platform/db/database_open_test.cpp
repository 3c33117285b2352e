/*
 * Exercises the life of a connection: opening, configuring, creating or upgrading the schema,
 * sharing, closing and release. An open runs onConfigure first, then compares the version stored
 * in the file with the requested one to choose between onCreate, onUpgrade, neither or a refusal.
 * The callbacks are coroutines that log or count into locals of the test, which therefore have to
 * outlive the opening. run() waits for a task to finish, while waitUntil() polls a condition as
 * events are served. The factory is shared by the whole process, and helpers count open handles
 * and blocked workers to show what the database object alone does not reveal.
 */
#include "db_test_support.h"

#include "base/async/deferred.h"
#include "base/errors.h"
#include "platform/db/database_exception.h"
#include "platform/db/sqlite_factory.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>

using namespace qv::db;
using qv::db::test::DatabaseTest;
using qv::test::run;
using qv::test::waitUntil;

namespace {

// Reads the number SQLite keeps in the file header, which is 0 in a new file. The database is
// taken by reference and must stay alive until the task is done.
QCoro::Task<qint64> userVersion(Database& db) {
    const Rows rows = co_await db.rawQuery(QStringLiteral("PRAGMA user_version"));
    co_return rows.at(0).integer(QStringLiteral("user_version"));
}

// Sorted by name, so that the result can be compared with a fixed list. Indexes are left out by
// the type filter.
QCoro::Task<QStringList> tableNames(Database& db) {
    const Rows rows = co_await db.rawQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? ORDER BY name"),
        params(QStringLiteral("table")));
    QStringList names;
    for (const Row& row : rows)
        names << row.text(QStringLiteral("name"));
    co_return names;
}

// Takes the thread of the application object as the UI thread, so a QCoreApplication has to exist.
bool onUiThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A plain TEST without the fixture. Clearing the factory first makes the outcome independent of
// the tests that ran before. The second check throws inside a coroutine, where the error is kept
// in the task and comes out again through run().
TEST(DatabaseFactoryTest, OpeningBeforeTheFactoryIsSetFailsWithStateError) {
    setDatabaseFactory(nullptr);
    EXPECT_THROW(databaseFactory(), qv::StateError);
    EXPECT_THROW(run([]() -> QCoro::Task<> {
                     co_await databaseFactory().open(QStringLiteral("never.db"));
                 }()),
                 qv::StateError);
}

TEST_F(DatabaseTest, StatementsRunOnOneWorkerThreadAndAnswerOnTheUiThread) {
    // Taken on the test's own thread, as the value the worker's tag must differ from.
    const qint64 uiThread = qv::db::test::threadTag();
    QList<qint64> seen;
    bool allAnswersOnUi = true;
    // Runs after the co_await has resumed, so onUiThread() tells where the answer arrived. Once
    // false, the flag stays false.
    auto note = [&](const Rows& rows) {
        seen << rows.at(0).integer(QStringLiteral("t"));
        allAnswersOnUi = allAnswersOnUi && onUiThread();
    };
    // The function is evaluated inside the statement and so reports the thread that executes it.
    const QString sql = QStringLiteral("SELECT current_thread_id() AS t");

    // The lambda lives until run() returns, which keeps its captures valid while the coroutine is
    // suspended.
    run([&]() -> QCoro::Task<> {
        OpenOptions options;
        options.version = 1;
        options.onConfigure = [&](DatabaseExecutor& db) -> QCoro::Task<> {
            note(co_await db.rawQuery(sql));
        };
        options.onCreate = [&](DatabaseExecutor& txn, int) -> QCoro::Task<> {
            note(co_await txn.rawQuery(sql));
        };
        auto first = co_await databaseFactory().open(file("one.db"), options);
        allAnswersOnUi = allAnswersOnUi && onUiThread();
        auto second = co_await databaseFactory().open(file("two.db"));
        note(co_await first->rawQuery(sql));
        note(co_await second->rawQuery(sql));
        co_await first->transaction(
            [&](Transaction& txn) -> QCoro::Task<> { note(co_await txn.rawQuery(sql)); });
    }());

    // Five answers: configure, create, one query on each database and one in the transaction. The
    // second database is opened without callbacks and adds just its query.
    ASSERT_EQ(seen.size(), 5);
    EXPECT_NE(seen.first(), uiThread);
    for (qint64 tag : seen)
        EXPECT_EQ(tag, seen.first()) << "every statement runs on the one worker";
    EXPECT_TRUE(allAnswersOnUi);
}

TEST_F(DatabaseTest, TheUiLoopKeepsRunningWhileAStatementWorks) {
    auto db = run(databaseFactory().open(file("busy.db")));
    bool answered = false;
    // The closure must outlive the coroutine, which reaches it through `this`.
    auto query = [&]() -> QCoro::Task<> {
        co_await db->rawQuery(QStringLiteral("SELECT block_worker()"));
        answered = true;
    };
    // The task is kept in a variable because the coroutine is still suspended when this call
    // returns.
    auto task = query();
    // Waits until the worker is really inside the statement; before that, a timer firing would
    // prove nothing.
    ASSERT_TRUE(waitUntil([] { return qv::db::test::blockedWorkers() == 1; }));
    // The worker is stuck inside the statement, yet events are still served.
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    EXPECT_TRUE(waitUntil([&] { return timerFired; }));
    EXPECT_FALSE(answered);
    // The release comes after the checks, because from here on the answer may arrive whenever
    // events are served.
    qv::db::test::releaseWorker();
    EXPECT_TRUE(waitUntil([&] { return answered; }));
}

// Opens the same path three times, with versions 7, 7 and 9, and compares which callbacks ran.
TEST_F(DatabaseTest, FirstOpenCreatesFoldersConfiguresOutsideATransactionAndCreates) {
    const QString path = file("a/b/c/bibles.db");
    QStringList calls;
    OpenOptions options;
    options.version = 7;
    options.onConfigure = [&](DatabaseExecutor& db) -> QCoro::Task<> {
        calls << QStringLiteral("configure");
        // Only possible outside a transaction; the pragma is ignored inside one.
        co_await db.execute(QStringLiteral("BEGIN"));
        co_await db.execute(QStringLiteral("COMMIT"));
        co_await db.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    };
    options.onCreate = [&](DatabaseExecutor& txn, int version) -> QCoro::Task<> {
        calls << QStringLiteral("create %1").arg(version);
        co_await txn.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT)"));
    };
    // Set from the first open on, so its absence from the log shows that a new file is created and
    // not upgraded from 0.
    options.onUpgrade = [&](DatabaseExecutor&, int from, int to) -> QCoro::Task<> {
        calls << QStringLiteral("upgrade %1 %2").arg(from).arg(to);
        co_return;
    };

    auto db = run(databaseFactory().open(path, options));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(calls, QStringList({"configure", "create 7"}));
    EXPECT_EQ(run(userVersion(*db)), 7);
    // SQLite keeps foreign_keys per connection and not in the file, so reading 1 here shows that
    // onConfigure ran on this very connection. It is also why configuring is repeated on each new
    // connection.
    EXPECT_EQ(run(db->rawQuery(QStringLiteral("PRAGMA foreign_keys"))).at(0).values().at(0),
              Value(qint64(1)));

    // Same version: only configure. Newer version: upgrade from the stored one.
    run(db->close());
    // Emptied so that the log holds just the callbacks of the next open.
    calls.clear();
    db = run(databaseFactory().open(path, options));
    EXPECT_EQ(calls, QStringList({"configure"}));
    run(db->close());
    calls.clear();
    options.version = 9;
    db = run(databaseFactory().open(path, options));
    EXPECT_EQ(calls, QStringList({"configure", "upgrade 7 9"}));
    EXPECT_EQ(run(userVersion(*db)), 9);
}

// storedVersion selects the callback that fails: 0 leads to onCreate for version 1, and 4 leads to
// onUpgrade from 4 to 5.
struct FailingStep {
    const char* name;
    int storedVersion; // 0: a new file
};
void PrintTo(const FailingStep& s, std::ostream* os) {
    *os << s.name;
}

class FailedMigrationTest : public DatabaseTest,
                            public ::testing::WithParamInterface<FailingStep> {};

// Prepares a file if one is needed, lets the migration fail after it has changed data and schema,
// then opens again to see that nothing of it was kept.
TEST_P(FailedMigrationTest, RollsBackKeepsTheVersionAndClosesTheConnection) {
    const QString path = file("data/store.db");
    const int stored = GetParam().storedVersion;
    if (stored > 0) {
        OpenOptions setup;
        setup.version = stored;
        setup.onCreate = [](DatabaseExecutor& txn, int) -> QCoro::Task<> {
            co_await txn.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT)"));
            co_await txn.execute(QStringLiteral("INSERT INTO t (x) VALUES (?), (?)"),
                                 params(QStringLiteral("a"), QStringLiteral("b")));
        };
        // The inner run() yields the database and the outer one closes it. Left open, the next
        // open of this path could be given this connection and skip the migration.
        run(run(databaseFactory().open(path, setup))->close());
    }

    // Works for both cases: the first statement creates t in a new file and does nothing in a
    // stored one. The step then changes rows, adds a row and adds a table before it throws, so a
    // rollback has to undo data as well as schema.
    auto failingStep = [](DatabaseExecutor& txn) -> QCoro::Task<> {
        co_await txn.execute(
            QStringLiteral("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, x TEXT)"));
        co_await txn.execute(QStringLiteral("UPDATE t SET x = ?"),
                             params(QStringLiteral("changed")));
        co_await txn.execute(QStringLiteral("INSERT INTO t (x) VALUES (?)"),
                             params(QStringLiteral("new")));
        co_await txn.execute(QStringLiteral("CREATE TABLE u (y)"));
        throw qv::FormatError("pass failed");
    };
    OpenOptions options;
    options.version = stored + 1;
    // Both callbacks are set and return the same failing task; the stored version decides which
    // one is called.
    options.onCreate = [&](DatabaseExecutor& txn, int) { return failingStep(txn); };
    options.onUpgrade = [&](DatabaseExecutor& txn, int, int) { return failingStep(txn); };

    // The callback's own exception type must reach the caller unchanged, not wrapped in a
    // DatabaseException.
    EXPECT_THROW(run(databaseFactory().open(path, options)), qv::FormatError);
    EXPECT_EQ(qv::db::test::openHandles(path), 0) << "the failed connection is closed";

    // Open without migrating to look at what is stored.
    auto db = run(databaseFactory().open(path));
    EXPECT_EQ(run(userVersion(*db)), stored);
    if (stored == 0) {
        EXPECT_TRUE(run(tableNames(*db)).isEmpty());
    } else {
        EXPECT_EQ(run(tableNames(*db)), QStringList({"t"}));
        // A value "changed" or a third row "new" would show that part of the failed step had been
        // committed.
        const Rows rows = run(db->rawQuery(QStringLiteral("SELECT x FROM t ORDER BY id")));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].text(QStringLiteral("x")), QStringLiteral("a"));
        EXPECT_EQ(rows[1].text(QStringLiteral("x")), QStringLiteral("b"));
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedMigrationTest,
                         ::testing::Values(FailingStep{"onCreate", 0}, FailingStep{"onUpgrade", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file is at version 5 and version 3 is requested. Going down is refused with a StateError,
// and onUpgrade must not be used for it.
TEST_F(DatabaseTest, AFileOfANewerVersionIsNotOpened) {
    const QString path = file("newer.db");
    OpenOptions v5;
    v5.version = 5;
    // Closed first, so that the open with version 3 has to read the file instead of sharing this
    // connection.
    run(run(databaseFactory().open(path, v5))->close());
    OpenOptions v3;
    v3.version = 3;
    bool upgraded = false;
    v3.onUpgrade = [&](DatabaseExecutor&, int, int) -> QCoro::Task<> {
        upgraded = true;
        co_return;
    };
    EXPECT_THROW(run(databaseFactory().open(path, v3)), qv::StateError);
    EXPECT_FALSE(upgraded);
    // Opened without a version, which leaves the stored number alone. The temporary pointer lasts
    // until the whole expression is done, so the reference inside userVersion() stays valid.
    EXPECT_EQ(run(userVersion(*run(databaseFactory().open(path)))), 5);
}

TEST_F(DatabaseTest, ConcurrentOpensOfOnePathShareOneConnection) {
    const QString path = file("shared.db");
    // The counters tell how many real openings took place, however many callers asked for one.
    int configured = 0;
    int created = 0;
    OpenOptions options;
    options.version = 1;
    options.onConfigure = [&](DatabaseExecutor&) -> QCoro::Task<> {
        ++configured;
        co_return;
    };
    options.onCreate = [&](DatabaseExecutor& txn, int) -> QCoro::Task<> {
        ++created;
        co_await txn.execute(QStringLiteral("CREATE TABLE t (x)"));
    };

    // Tasks start at once: all three are in flight before any finishes.
    auto a = databaseFactory().open(path, options);
    auto b = databaseFactory().open(path, options);
    // The same file under another spelling: the "/./" must be resolved before paths are compared.
    auto c = databaseFactory().open(dir.path() + QStringLiteral("/./shared.db"), options);
    auto dbA = run(std::move(a));
    auto dbB = run(std::move(b));
    auto dbC = run(std::move(c));
    EXPECT_EQ(dbA, dbB);
    EXPECT_EQ(dbA, dbC);
    EXPECT_EQ(configured, 1);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(qv::db::test::openHandles(path), 1);
    // Sharing also holds once the opening has finished, not just while it is in flight.
    EXPECT_EQ(run(databaseFactory().open(path, options)), dbA);

    // After close, the next open makes a new connection.
    run(dbA->close());
    // dbA and dbB are the same object, so a close through one holder closes it for the others too.
    EXPECT_FALSE(dbB->isOpen());
    EXPECT_EQ(qv::db::test::openHandles(path), 0);
    auto reopened = run(databaseFactory().open(path, options));
    // dbA is still held, so its address cannot have been reused and the comparison is meaningful.
    EXPECT_NE(reopened, dbA);
    EXPECT_TRUE(reopened->isOpen());
    // The new connection is configured again, but the file is already at version 1, so onCreate
    // does not run a second time.
    EXPECT_EQ(configured, 2);
    EXPECT_EQ(created, 1);
}

TEST_F(DatabaseTest, ConcurrentOpensShareAFailedOpeningAndALaterOpenRetries) {
    const QString path = file("retry.db");
    // Captured by reference, so changing it later alters what the same options do.
    bool fail = true;
    OpenOptions options;
    options.version = 1;
    options.onCreate = [&](DatabaseExecutor&, int) -> QCoro::Task<> {
        if (fail)
            throw qv::StateError("not now");
        // Makes the lambda a coroutine, so the exception above is stored in its task rather than
        // thrown straight out of the call.
        co_return;
    };
    auto a = databaseFactory().open(path, options);
    auto b = databaseFactory().open(path, options);
    // One failed opening reports its error to both waiting callers.
    EXPECT_THROW(run(std::move(a)), qv::StateError);
    EXPECT_THROW(run(std::move(b)), qv::StateError);
    fail = false;
    // The failure is not remembered: a new attempt runs onCreate again, which now succeeds.
    auto db = run(databaseFactory().open(path, options));
    EXPECT_EQ(run(userVersion(*db)), 1);
}

TEST_F(DatabaseTest, CallsAfterCloseFailWithStateError) {
    auto db = run(databaseFactory().open(file("closed.db")));
    run(db->close());
    run(db->close()); // a second close does nothing
    EXPECT_FALSE(db->isOpen());
    EXPECT_THROW(run(db->execute(QStringLiteral("SELECT 1"))), qv::StateError);
    EXPECT_THROW(run(db->rawQuery(QStringLiteral("SELECT 1"))), qv::StateError);
    EXPECT_THROW(run(db->transaction([](Transaction&) -> QCoro::Task<> { co_return; })),
                 qv::StateError);
    // Making and filling a batch on a closed database does not throw; the error comes with
    // commit().
    auto batch = db->batch();
    batch.execute(QStringLiteral("SELECT 1"));
    EXPECT_THROW(run(batch.commit()), qv::StateError);
}

TEST_F(DatabaseTest, AnUnopenableFileFailsWithADatabaseException) {
    // A folder stands where the file should be.
    const QString path = file("folder.db");
    ASSERT_TRUE(QDir().mkpath(path));
    try {
        run(databaseFactory().open(path));
        FAIL() << "opened a folder";
    } catch (const DatabaseException& e) {
        // The exact code is left open. Zero is SQLITE_OK and would not describe a failure.
        EXPECT_NE(e.code(), 0);
    }
}

} // namespace

namespace {

// A database left open (as at the end of the process) goes with the last
// holder of it and of its factory, rather than keeping itself alive through
// the factory's record of its opening.
TEST_F(DatabaseTest, AnOpenDatabaseGoesWithItsHoldersAndItsFactory) {
    // A separate factory, because the test has to drop the last reference to it, which it could
    // not do with the shared one.
    auto ownFactory = qv::db::createSqliteFactory();
    std::shared_ptr<Database> db =
        run(ownFactory->open(file(QStringLiteral("left-open.db")), OpenOptions{}));
    ASSERT_TRUE(db);
    // Watches the database without keeping it alive.
    const std::weak_ptr<Database> weak = db;
    db.reset();
    ownFactory.reset();
    // The release may finish on another turn of the event loop, so the test waits instead of
    // checking once.
    EXPECT_TRUE(waitUntil([&] { return weak.expired(); }, 5000));
}

} // namespace
