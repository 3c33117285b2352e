#pragma once

#include "platform/state/providers.h"

namespace qv::verses {

// True while the console's Strong's column and word overlay are on.
extern const state::StateProvider<bool> strongsModeProvider;

} // namespace qv::verses
