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

// What a run waits on: the end of the step that runs, or the limit (which
// also ends the run when the screens go first).
struct RunWait {
    Deferred<bool> step;
    bool limitReached = false;
    bool limitGone = false;
    void endByLimit() {
        limitReached = true;
        step.resolve(true);
    }
};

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
    auto wait = std::make_shared<RunWait>();
    // The limit belongs to the run: stopped when it ends, and a child of
    // this, so the run ends when this goes. Nothing stays waiting on it.
    auto* limit = new Timer(timerContext_.get());
    limit->setSingleShot(true);
    QObject::connect(limit, &Timer::timeout, [wait] { wait->endByLimit(); });
    QObject::connect(limit, &QObject::destroyed, [wait] {
        wait->limitGone = true;
        wait->endByLimit();
    });
    limit->start(limitMs);
    for (const Step step : {Step::prepare, Step::clear, Step::deliver}) {
        std::vector<Action> now;
        for (const auto& [key, entry] : registered)
            if (entry.first == step)
                now.push_back(entry.second);
        wait->step = Deferred<bool>();
        startAll(now, wait->step);
        if (!wait->step.isDone()) {
            const Deferred<bool> stepOrLimit = wait->step;
            co_await stepOrLimit;
        }
        if (wait->limitReached)
            break;
    }
    // When this went, the limit went with it; nothing here touches this then.
    if (!wait->limitGone)
        delete limit;
}

const state::Provider<std::shared_ptr<SignOutScreens>>
    signOutScreensProvider("signOutScreensProvider",
                           [](state::Ref&) { return std::make_shared<SignOutScreens>(); });

} // namespace qv
