#pragma once

// Stands in for the console layout until the presenter console lands: it holds no layout, and
// sign-out already resets it.

#include "platform/state/providers.h"

namespace qv::presenter {

struct PresenterLayoutState {};

class PresenterLayout : public state::Notifier<PresenterLayoutState> {
public:
    PresenterLayoutState build(state::Ref& ref) override;
};

extern const state::NotifierProvider<PresenterLayout> presenterLayoutProvider;

} // namespace qv::presenter
