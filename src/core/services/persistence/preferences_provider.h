#pragma once

#include "platform/state/providers.h"

#include <memory>

namespace qv {

class Preferences;

// The device's local preferences for the whole run (tests override it with
// MemoryPreferences).
extern const state::Provider<std::shared_ptr<Preferences>> preferencesProvider;

} // namespace qv
