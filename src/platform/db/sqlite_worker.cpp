#include "platform/db/sqlite_worker.h"

#include <QMetaObject>

namespace qv::db {

SqliteWorker::SqliteWorker() : context_(std::make_unique<QObject>()) {
    thread_ = std::thread([this] { loop(); });
}

SqliteWorker::~SqliteWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    // Answers still queued for the UI loop are dropped with the context.
}

void SqliteWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

QCoro::Task<> SqliteWorker::run(std::function<void()> job) {
    // Built outside the co_await: GCC 12 destroys a lambda temporary written
    // inside a co_await expression twice.
    auto done = call<Done>([job = std::move(job)] {
        job();
        return Done{};
    });
    co_await std::move(done);
}

void SqliteWorker::deliver(std::function<void()> onUiThread) {
    QMetaObject::invokeMethod(context_.get(), std::move(onUiThread), Qt::QueuedConnection);
}

void SqliteWorker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Jobs posted before stopping still run, so a pending close is not lost.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace qv::db
