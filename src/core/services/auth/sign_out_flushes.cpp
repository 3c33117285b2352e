/*
 * Runs the registered flushes side by side before a sign-out and waits for them within a limit.
 * runAll() starts each through runOne(), which lowers a shared counter; the last to end, or the
 * timer, resolves the Deferred that runAll() awaits.
 */
#include "core/services/auth/sign_out_flushes.h"

#include "base/async/deferred.h"
#include "base/async/spawn.h"
#include "base/time/time_source.h"

#include <algorithm>

namespace qv {

namespace {

QCoro::Task<> runOne(QCoro::Task<> flush, std::shared_ptr<int> pending, Deferred<bool> allDone) {
    try {
        co_await std::move(flush);
    } catch (...) {
        // A flush reports its own failures; the sign-out goes on regardless.
    }
    // Reached after a failure too; otherwise one failed flush would make the sign-out wait for the
    // whole limit.
    if (--*pending == 0)
        allDone.resolve(true);
}

} // namespace

SignOutFlushes::SignOutFlushes() : timerContext_(std::make_unique<QObject>()) {}
SignOutFlushes::~SignOutFlushes() = default;

int SignOutFlushes::add(Flush flush, int limitMs) {
    // Keys only grow, so an old key never removes a later flush.
    const int key = nextKey_++;
    flushes_.emplace(key, Entry{std::move(flush), limitMs});
    return key;
}

void SignOutFlushes::remove(int key) {
    flushes_.erase(key);
}

QCoro::Task<> SignOutFlushes::runAll(std::optional<int> limitMs) {
    if (flushes_.empty())
        co_return;
    // Set to the full number before the first start: of two flushes, one ending immediately leaves
    // 1, not a premature 0.
    auto pending = std::make_shared<int>(int(flushes_.size()));
    Deferred<bool> allDone;
    // Copied first: a flush may remove itself while it runs.
    const auto flushes = flushes_;
    int longest = 0;
    for (const auto& [key, entry] : flushes) {
        longest = std::max(longest, entry.limitMs);
        spawn(runOne(entry.flush(), pending, allDone));
    }
    if (allDone.isDone())
        co_return;
    // Flushes asking for 3000 and 5000 ms give 5000 unless the caller sets a limit. Reaching it
    // ends the wait and does not cancel the flushes.
    Timer::singleShot(limitMs.value_or(longest), timerContext_.get(),
                      [allDone]() mutable { allDone.resolve(false); });
    co_await allDone;
}

const state::Provider<std::shared_ptr<SignOutFlushes>>
    signOutFlushesProvider("signOutFlushesProvider",
                           [](state::Ref&) { return std::make_shared<SignOutFlushes>(); });

const state::NotifierProvider<SignOutProgress> signOutProgressProvider("signOutProgressProvider");

} // namespace qv
