#pragma once

#include "platform/state/providers.h"

namespace qv::verses {

// True while the console's Strong's column and word overlay are on: the
// user's saved switch (strongsModePersistedProvider). Every reader watches this.
extern const state::Provider<bool> strongsModeProvider;

} // namespace qv::verses
