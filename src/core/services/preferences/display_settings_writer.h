#pragma once

// The single writer of the user's preference bundle. An owner sets its own
// state and calls schedule(); 500 ms after the last call the whole bundle
// (preference_bundle.h) is read from the owners and sent in one PUT, and the
// user record of the answer replaces the signed-in user.

#include "base/json/json.h"
#include "base/time/time_source.h"
#include "platform/state/providers.h"

#include <QCoro/QCoroTask>
#include <cstdint>
#include <memory>

namespace qv {

struct DisplaySettingsWriterState {
    // How many times a save was asked for (the owners' tests count them).
    int scheduled = 0;
    bool operator==(const DisplaySettingsWriterState&) const = default;
};

class DisplaySettingsWriter : public state::Notifier<DisplaySettingsWriterState> {
public:
    static constexpr int kDelayMs = 500;

    DisplaySettingsWriterState build(state::Ref& ref) override;
    // Restarts the 500 ms pause; its end sends the bundle, and a failure is
    // only logged.
    void schedule();
    // Cancels the pause and sends now; failures reach the caller.
    QCoro::Task<> flushNow();
    // An owner's value changed without a save (applied from another device):
    // the answer to a send made before it carries the older value.
    void noteChange() { ++changeGeneration_; }
    // The bundle as it would be sent now.
    Json _bundle();

private:
    QCoro::Task<> _flush();
    void _onTimer();

    std::unique_ptr<Timer> timer_;
    // Grows with every change an owner reports. The answer to a send made
    // before the latest change carries older values and is not applied.
    std::uint64_t changeGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const state::NotifierProvider<DisplaySettingsWriter> displaySettingsWriterProvider;

} // namespace qv
