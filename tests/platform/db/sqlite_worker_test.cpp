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

} // namespace
