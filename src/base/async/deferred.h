/*
 * Lets coroutines wait for a result that other code delivers once. Copies of a Deferred share one
 * state, so one copy can complete what another is awaited on, and an await after completion goes
 * straight through. The waiters run inside the resolve or reject call, so its caller must expect
 * their effects before it returns.
 */
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

// A value that arrives later, awaitable any number of times. Completing it
// resumes the waiters synchronously, in the order they started waiting. Lives on
// one thread (the UI loop).
template <typename T> class Deferred {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Deferred() : state_(std::make_shared<State>()) {}

    bool isDone() const { return state_->done; }

    void resolve(T value) {
        // The first completion wins; a later resolve or reject changes nothing.
        if (state_->done)
            return;
        state_->value.emplace(std::move(value));
        finish();
    }
    void reject(std::exception_ptr error) {
        if (state_->done)
            return;
        state_->error = std::move(error);
        finish();
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        // The handle is not owned: the coroutine must still exist when finish() resumes it.
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        T await_resume() const {
            if (state->error)
                std::rethrow_exception(state->error);
            // Copied, not moved, because other waiters and later awaits read the same value; T
            // must be copyable.
            return *state->value;
        }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    void finish() {
        // A resumed waiter may destroy this Deferred, so the state is held locally until the loop
        // ends.
        auto keep = state_;
        // Set before resuming, so a waiter that awaits again does not suspend on a list already
        // taken.
        keep->done = true;
        auto waiters = std::exchange(keep->waiters, {});
        for (auto h : waiters)
            h.resume();
    }

    std::shared_ptr<State> state_;
};

// Deferred<void>
template <> class Deferred<void> {
    // No value is kept: done without an error means success.
    struct State {
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    Deferred() : state_(std::make_shared<State>()) {}
    bool isDone() const { return state_->done; }
    void resolve() {
        if (!state_->done)
            finish();
    }
    void reject(std::exception_ptr error) {
        if (state_->done)
            return;
        state_->error = std::move(error);
        finish();
    }
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const {
            if (state->error)
                std::rethrow_exception(state->error);
        }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    void finish() {
        auto keep = state_;
        keep->done = true;
        auto waiters = std::exchange(keep->waiters, {});
        for (auto h : waiters)
            h.resume();
    }
    std::shared_ptr<State> state_;
};

} // namespace qv
