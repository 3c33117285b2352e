#include "core/services/auth/sign_out_screens.h"

#include "base/async/deferred.h"
#include "base/async/spawn.h"
#include "base/time/time_source.h"

#include <vector>

namespace qv {

namespace {

// The action is kept here, with whatever it holds, until its task has ended.
QCoro::Task<> runOne(SignOutScreens::Action action, std::shared_ptr<int> pending,
                     Deferred<bool> done) {
    try {
        co_await action();
    } catch (...) {
        // An output reports its own failures; the sign-out goes on regardless.
    }
    if (--*pending == 0)
        done.resolve(true);
}

QCoro::Task<> forward(Deferred<bool> from, Deferred<bool> to) {
    co_await from;
    to.resolve(true);
}

// Starts the actions at once; resolves `done` when all have ended.
void startAll(const std::vector<SignOutScreens::Action>& actions, Deferred<bool> done) {
    if (actions.empty()) {
        done.resolve(true);
        return;
    }
    auto pending = std::make_shared<int>(int(actions.size()));
    for (const auto& action : actions)
        spawn(runOne(action, pending, done));
}

} // namespace

SignOutScreens::SignOutScreens() : timerContext_(std::make_unique<QObject>()) {}
SignOutScreens::~SignOutScreens() = default;

int SignOutScreens::add(Step step, Action action) {
    const int key = nextKey_++;
    actions_.emplace(key, std::make_pair(step, std::move(action)));
    return key;
}

void SignOutScreens::remove(int key) {
    actions_.erase(key);
}

QCoro::Task<> SignOutScreens::run(int limitMs) {
    if (actions_.empty())
        co_return;
    // Copied first: an action may remove itself (or others) while it runs.
    const auto registered = actions_;
    Deferred<bool> timedOut;
    Timer::singleShot(limitMs, timerContext_.get(),
                      [timedOut]() mutable { timedOut.resolve(true); });
    for (const Step step : {Step::prepare, Step::clear, Step::deliver}) {
        std::vector<Action> now;
        for (const auto& [key, entry] : registered)
            if (entry.first == step)
                now.push_back(entry.second);
        Deferred<bool> stepDone;
        startAll(now, stepDone);
        if (!stepDone.isDone()) {
            // Whichever comes first: the step's end or the limit.
            Deferred<bool> either;
            spawn(forward(stepDone, either));
            spawn(forward(timedOut, either));
            co_await either;
        }
        if (timedOut.isDone())
            co_return;
    }
}

const state::Provider<std::shared_ptr<SignOutScreens>>
    signOutScreensProvider("signOutScreensProvider",
                           [](state::Ref&) { return std::make_shared<SignOutScreens>(); });

} // namespace qv
