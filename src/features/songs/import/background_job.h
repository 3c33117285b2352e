#pragma once

// Runs file-system and parsing work on a thread of our work pool; the answer (or the
// failure) comes back as an event on the UI loop, where the awaiting
// coroutine resumes.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/async/work_pool.h"

namespace qv::songs {

namespace detail {

template <typename T> struct BackgroundAnswer {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;

    struct Awaiter {
        std::shared_ptr<BackgroundAnswer> answer;
        bool await_ready() const noexcept { return answer->done; }
        void await_suspend(std::coroutine_handle<> h) { answer->waiter = h; }
        T await_resume() {
            if (answer->error)
                std::rethrow_exception(answer->error);
            return std::move(*answer->value);
        }
    };
};

} // namespace detail

// job must own everything it reads: it may outlive the caller's objects.
template <typename T> QCoro::Task<T> inBackground(std::function<T()> job) {
    auto answer = std::make_shared<detail::BackgroundAnswer<T>>();
    qv::workPool().start([answer, job = std::move(job)]() mutable {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(job());
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [answer, value = std::move(value), error]() mutable {
                answer->value = std::move(value);
                answer->error = error;
                answer->done = true;
                if (auto h = std::exchange(answer->waiter, {}))
                    h.resume();
            },
            Qt::QueuedConnection);
    });
    // A named awaiter: GCC 12 destroys a braced temporary inside co_await twice.
    typename detail::BackgroundAnswer<T>::Awaiter awaiter{answer};
    co_return co_await awaiter;
}

} // namespace qv::songs
