#pragma once

// Stands in for the console layout until the presenter console lands: it holds only the
// default columns, and sign-out already resets it.

#include "platform/state/providers.h"

#include <array>

namespace qv::presenter {

struct PresenterLayoutState {
    std::array<double, 4> columnFlexes{25, 25, 25, 25};
    std::array<double, 4> columnSplits{0.25, 0.25, 0.25, 0.25};

    bool operator==(const PresenterLayoutState&) const = default;
};

class PresenterLayout : public state::Notifier<PresenterLayoutState> {
public:
    PresenterLayoutState build(state::Ref& ref) override;

    // Back to the default columns, saved with the user's preferences.
    void resetToDefaults();
};

extern const state::NotifierProvider<PresenterLayout> presenterLayoutProvider;

} // namespace qv::presenter
