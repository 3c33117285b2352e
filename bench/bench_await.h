#pragma once

// Runs a task to its end from a benchmark's plain code. QCoro::waitFor never
// returns when the task throws, so the failure is caught inside and rethrown.

#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

namespace qv::bench {

template <typename T> T await(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    std::optional<T> value;
    auto wrap = [](QCoro::Task<T> t, std::optional<T>& v, std::exception_ptr& e) -> QCoro::Task<> {
        try {
            v.emplace(co_await std::move(t));
        } catch (...) {
            e = std::current_exception();
        }
    };
    QCoro::waitFor(wrap(std::move(task), value, error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<>&& task) {
    std::exception_ptr error;
    auto wrap = [](QCoro::Task<> t, std::exception_ptr& e) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
    };
    QCoro::waitFor(wrap(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

} // namespace qv::bench
