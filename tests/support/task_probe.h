#pragma once

#include "support/test_util.h"

#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv::test {

// The outcome of a task started with launch(): lets a test start a call, move
// the fake clock or script the fake service, and look at the result later.
template <typename T> struct TaskProbe {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;

    // Spins the event loop until the task finished (real time, for loopback I/O).
    bool wait(int realMs = 30000) const {
        return waitUntil([this] { return done; }, realMs);
    }
    // Rethrows the task's failure, or returns its value.
    T get() const {
        if (error)
            std::rethrow_exception(error);
        return *value;
    }
};

template <> struct TaskProbe<void> {
    bool done = false;
    std::exception_ptr error;
    bool wait(int realMs = 30000) const {
        return waitUntil([this] { return done; }, realMs);
    }
    void get() const {
        if (error)
            std::rethrow_exception(error);
    }
};

namespace detail {
template <typename T>
QCoro::Task<> captureInto(QCoro::Task<T> task, std::shared_ptr<TaskProbe<T>> probe) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            probe->value.emplace(co_await std::move(task));
    } catch (...) {
        probe->error = std::current_exception();
    }
    probe->done = true;
}
} // namespace detail

// Starts a task without waiting for it.
template <typename T> std::shared_ptr<TaskProbe<T>> launch(QCoro::Task<T> task) {
    auto probe = std::make_shared<TaskProbe<T>>();
    detail::captureInto(std::move(task), probe);
    return probe;
}

} // namespace qv::test
