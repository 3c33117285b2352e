#pragma once

// Work that must reach the service with the user's token before a sign-out
// revokes it (a note's unsaved edits). The sign-out waits for it, bounded.

#include "platform/state/providers.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>

namespace qv {

class SignOutFlushes {
public:
    static constexpr int kLimitMs = 3'000;
    using Flush = std::function<QCoro::Task<>()>;

    SignOutFlushes();
    ~SignOutFlushes();

    // Returns a key for remove().
    int add(Flush flush);
    void remove(int key);
    // Starts every flush at once; ends when all ended or after limitMs on the
    // application's clock, whichever comes first. Failures are the flushes'.
    QCoro::Task<> runAll(int limitMs = kLimitMs);

private:
    std::map<int, Flush> flushes_;
    int nextKey_ = 1;
    std::unique_ptr<QObject> timerContext_;
};

// One for the run.
extern const state::Provider<std::shared_ptr<SignOutFlushes>> signOutFlushesProvider;

} // namespace qv
