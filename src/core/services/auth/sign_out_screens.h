#pragma once

// What the signed-in session shows on the room's screens (cast windows, the
// NDI source, following devices) is taken off before any sign-out, also one
// forced by a refused token: afterwards the console is gone and nothing on
// the sign-in page could clear them. The owners of those outputs register
// their part; the sign-out runs them in three steps and waits, bounded, for
// the last one.

#include "platform/state/providers.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>

namespace qv {

class SignOutScreens {
public:
    static constexpr int kLimitMs = 1'000;
    enum class Step {
        // Before anything changes: an output decides what it will pass on.
        prepare,
        // What is live is cleared.
        clear,
        // The cleared screen goes out now (a frame, a follow event); the
        // sign-out waits for these.
        deliver,
    };
    using Action = std::function<QCoro::Task<>()>;

    SignOutScreens();
    ~SignOutScreens();

    // Returns a key for remove().
    int add(Step step, Action action);
    void remove(int key);
    // Runs the steps in order, each step's actions all at once; ends when the
    // last step ended, after limitMs on the application's clock, or when this
    // goes, whichever comes first.
    QCoro::Task<> run(int limitMs = kLimitMs);

private:
    std::map<int, std::pair<Step, Action>> actions_;
    int nextKey_ = 1;
    std::unique_ptr<QObject> timerContext_;
};

// One for the run.
extern const state::Provider<std::shared_ptr<SignOutScreens>> signOutScreensProvider;

} // namespace qv
