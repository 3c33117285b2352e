#pragma once

#include <QObject>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <qcoro/qcorotask.h>

namespace qv::db {

// One background thread that runs jobs in the order they were posted. Answers
// are posted back as events to a QObject living on the thread that created the
// worker, ahead of that thread's other queued events, so awaiting coroutines
// resume there before queued repaints and deferred updates. Jobs must not own the worker:
// it is destroyed on the UI thread, where it drains its queue and joins.
class SqliteWorker {
public:
    SqliteWorker();
    ~SqliteWorker();
    SqliteWorker(const SqliteWorker&) = delete;
    SqliteWorker& operator=(const SqliteWorker&) = delete;

    std::thread::id threadId() const { return thread_.get_id(); }

    void post(std::function<void()> job);

    // Runs job on the worker; its value or exception comes back on the UI loop.
    template <typename T> QCoro::Task<T> call(std::function<T()> job);
    QCoro::Task<> run(std::function<void()> job);

    // Calls of every worker on this thread whose answer has not reached its
    // awaiter yet.
    static int callsInFlight();
    // Delivers answers, and those of the calls they lead to, until none is in
    // flight or timeoutMs has passed; true when none is left. The program
    // settles its calls so before it closes: an answer dropped with its
    // worker would leave its awaiter suspended for good.
    static bool settleCalls(int timeoutMs);

private:
    struct Done {};

    // A one-shot answer, filled on the UI thread by the posted event.
    template <typename T> struct Answer {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::coroutine_handle<> waiter;

        void finish() {
            done = true;
            if (auto h = std::exchange(waiter, {}))
                h.resume();
        }
        struct Awaiter {
            std::shared_ptr<Answer> answer;
            bool await_ready() const noexcept { return answer->done; }
            void await_suspend(std::coroutine_handle<> h) { answer->waiter = h; }
            T await_resume() {
                if (answer->error)
                    std::rethrow_exception(answer->error);
                return std::move(*answer->value);
            }
        };
    };

    static void countCall(int change);
    void deliver(std::function<void()> onUiThread);
    void loop();

    std::unique_ptr<QObject> context_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

template <typename T> QCoro::Task<T> SqliteWorker::call(std::function<T()> job) {
    auto answer = std::make_shared<Answer<T>>();
    countCall(+1);
    post([this, answer, job = std::move(job)]() mutable {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(job());
        } catch (...) {
            error = std::current_exception();
        }
        deliver([answer, value = std::move(value), error]() mutable {
            countCall(-1);
            answer->value = std::move(value);
            answer->error = error;
            answer->finish();
        });
    });
    // A named awaiter: GCC 12 destroys a braced temporary inside co_await twice.
    typename Answer<T>::Awaiter awaiter{answer};
    co_return co_await awaiter;
}

} // namespace qv::db
