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
    std::atomic<bool> ran = false;
    auto ask = [&]() -> QCoro::Task<> {
        const int value = co_await worker.call<int>([&] {
            ran = true;
            return 7;
        });
        order << QStringLiteral("answer %1").arg(value);
    };
    QCoro::Task<> task = ask();
    // The answer is posted before the loop runs again.
    while (!ran)
        QThread::usleep(100);
    QThread::msleep(20);
    ASSERT_TRUE(qv::test::waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QStringList{"answer 7", "queued"}));
}

} // namespace
