#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <memory>

namespace qv::test {

// Every thread of Qt's global pool held by a task of the test's own, until
// release() or `limitMs`. Work that Qt hands to the pool meanwhile waits: a
// paint that needs the pool finishes only once the holds gave up, which
// expired() then tells.
class HeldThreadPool {
public:
    explicit HeldThreadPool(int limitMs = 5000) : state_(std::make_shared<State>()) {
        QThreadPool* pool = QThreadPool::globalInstance();
        count_ = pool->maxThreadCount();
        for (int i = 0; i < count_; ++i)
            pool->start([state = state_, limitMs] {
                state->started.release();
                if (!state->go.tryAcquire(1, limitMs))
                    state->expired = true;
                state->done.release();
            });
        state_->started.acquire(count_);
    }
    ~HeldThreadPool() { release(); }
    HeldThreadPool(const HeldThreadPool&) = delete;
    HeldThreadPool& operator=(const HeldThreadPool&) = delete;

    // True once a hold ran out of patience: something waited on the pool.
    bool expired() const { return state_->expired; }
    void release() {
        if (released_)
            return;
        released_ = true;
        state_->go.release(count_);
        state_->done.acquire(count_);
    }

private:
    struct State {
        QSemaphore started;
        QSemaphore go;
        QSemaphore done;
        std::atomic<bool> expired{false};
    };
    std::shared_ptr<State> state_;
    int count_ = 0;
    bool released_ = false;
};

} // namespace qv::test
