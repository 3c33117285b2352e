#pragma once

// Work that must reach the service with the user's token before a sign-out
// revokes it (a note's unsaved edits, the end of a running session). The
// sign-out waits for it, each for as long as it asked, and says meanwhile
// that it is signing out (SignOutProgress).

#include "platform/state/providers.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace qv {

class SignOutFlushes {
public:
    static constexpr int kLimitMs = 3'000;
    using Flush = std::function<QCoro::Task<>()>;

    SignOutFlushes();
    ~SignOutFlushes();

    // Returns a key for remove(). limitMs: how long a sign-out waits for it.
    int add(Flush flush, int limitMs = kLimitMs);
    void remove(int key);
    // Starts every flush at once; ends when all ended or after limitMs (by
    // default the longest a flush asked for) on the application's clock,
    // whichever comes first. Failures are the flushes'.
    QCoro::Task<> runAll(std::optional<int> limitMs = std::nullopt);

private:
    struct Entry {
        Flush flush;
        int limitMs;
    };
    std::map<int, Entry> flushes_;
    int nextKey_ = 1;
    std::unique_ptr<QObject> timerContext_;
};

// One for the run.
extern const state::Provider<std::shared_ptr<SignOutFlushes>> signOutFlushesProvider;

// Up while a sign-out waits for its flushes, so the shell can say so.
class SignOutProgress : public state::Notifier<bool> {
public:
    bool build(state::Ref&) override { return false; }
    void set(bool signingOut) {
        if (state() != signingOut)
            setState(signingOut);
    }
};

// Kept for the run.
extern const state::NotifierProvider<SignOutProgress> signOutProgressProvider;

} // namespace qv
