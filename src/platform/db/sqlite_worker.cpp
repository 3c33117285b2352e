#include "platform/db/sqlite_worker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

namespace qv::db {

namespace {

const QEvent::Type kAnswerEvent = QEvent::Type(QEvent::registerEventType());

class AnswerEvent final : public QEvent {
public:
    explicit AnswerEvent(std::function<void()> run) : QEvent(kAnswerEvent), run(std::move(run)) {}
    std::function<void()> run;
};

class AnswerContext final : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != kAnswerEvent)
            return QObject::event(event);
        static_cast<AnswerEvent*>(event)->run();
        return true;
    }
};

// Only the thread that made the workers counts, delivers and settles.
thread_local int callsInFlightHere = 0;

} // namespace

void SqliteWorker::countCall(int change) {
    callsInFlightHere += change;
}

int SqliteWorker::callsInFlight() {
    return callsInFlightHere;
}

bool SqliteWorker::settleCalls(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (callsInFlightHere > 0) {
        QCoreApplication::sendPostedEvents(nullptr, kAnswerEvent);
        if (callsInFlightHere == 0 || deadline.hasExpired())
            break;
        QThread::usleep(200);
    }
    return callsInFlightHere == 0;
}

SqliteWorker::SqliteWorker() : context_(std::make_unique<AnswerContext>()) {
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
    // Ahead of queued repaints and calls: whoever awaits an answer (a verse
    // to stage, a list to show) goes on before the loop's other work.
    QCoreApplication::postEvent(context_.get(), new AnswerEvent(std::move(onUiThread)),
                                Qt::HighEventPriority);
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
