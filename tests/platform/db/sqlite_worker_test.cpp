#include "platform/db/sqlite_worker.h"

#include "support/test_util.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>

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

// An answer that comes back while the loop works through a queue of events
// runs after the event in hand, not after the rest of the queue.
TEST(SqliteWorkerTest, AnAnswerComingBackMidQueueRunsAfterTheEventInHand) {
    SqliteWorker worker;
    QObject probe;
    QStringList order;
    std::atomic<bool> ran = false;
    std::optional<QCoro::Task<>> task;
    auto ask = [&]() -> QCoro::Task<> {
        co_await worker.call<int>([&] {
            ran = true;
            return 0;
        });
        order << QStringLiteral("answer");
    };
    QMetaObject::invokeMethod(
        &probe,
        [&] {
            order << QStringLiteral("first");
            task.emplace(ask());
            while (!ran)
                QThread::usleep(100);
            QThread::msleep(20);
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &probe, [&] { order << QStringLiteral("second"); }, Qt::QueuedConnection);
    ASSERT_TRUE(qv::test::waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (QStringList{"first", "answer", "second"}));
}

} // namespace
