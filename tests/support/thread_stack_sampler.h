#pragma once

#include <QString>
#include <QStringList>
#include <pthread.h>
#include <vector>

namespace qv::test {

// The call stack of one thread (the one that makes the sampler, usually the
// event loop's), taken from another thread by a signal: what that thread was
// running or waiting in while it kept the event loop from answering. One
// sampler at a time.
class ThreadStackSampler {
public:
    ThreadStackSampler();
    ~ThreadStackSampler();
    ThreadStackSampler(const ThreadStackSampler&) = delete;
    ThreadStackSampler& operator=(const ThreadStackSampler&) = delete;

    // From any other thread: the return addresses of the sampled thread's
    // stack, innermost first, or nothing when it did not answer in time.
    std::vector<void*> sample(int timeoutMs = 200);

    // Each frame as "function at file:line" (addr2line's reading of the
    // loaded object's debug information), or the object and offset.
    static QStringList describe(const std::vector<void*>& frames);

private:
    pthread_t thread_;
    int signal_;
};

} // namespace qv::test
