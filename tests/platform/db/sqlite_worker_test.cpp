#include "platform/db/sqlite_worker.h"

#include "support/test_util.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using qv::db::SqliteWorker;

namespace {

// Whoever awaits an answer goes on before work the loop had queued earlier
// (a repaint, a deferred update): a verse looked up for the live path does
// not wait behind the console.
TEST(SqliteWorkerTest, AnAnswerRunsBeforeEventsQueuedAheadOfIt) {
    SqliteWorker worker;
    QObject probe;
    QStringList order;
    QMetaObject::invokeMethod(
        &probe, [&] { order << "queued"; }, Qt::QueuedConnection);
    auto ask = [&]() -> QCoro::Task<> {
        const int value = co_await worker.call<int>([] { return 7; });
        order << QStringLiteral("answer %1").arg(value);
    };
    QCoro::Task<> task = ask();
    // The worker runs its jobs in order: once the one behind the call has run,
    // the answer is posted, and the loop has not run in between.
    std::atomic<bool> behind = false;
    worker.post([&] { behind = true; });
    while (!behind)
        QThread::usleep(100);
    ASSERT_TRUE(qv::test::waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QStringList{"answer 7", "queued"}));
}

// A program closing settles what its database calls still owe: the answers,
// and those of the calls they lead to, reach their awaiters without the loop,
// which has ended by then. Dropped with the worker, they left each awaiter
// suspended for good.
TEST(SqliteWorkerTest, SettlingDeliversAnswersAndTheCallsTheyLeadTo) {
    SqliteWorker worker;
    int steps = 0;
    auto chain = [&]() -> QCoro::Task<> {
        steps += co_await worker.call<int>([] { return 1; });
        steps += co_await worker.call<int>([] { return 10; });
    };
    QCoro::Task<> task = chain();
    EXPECT_EQ(SqliteWorker::callsInFlight(), 1);
    ASSERT_TRUE(SqliteWorker::settleCalls(20000));
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(SqliteWorker::callsInFlight(), 0);
}

} // namespace
