/*
 * Passes on the persisted Strong's mode flag as a read-only value that follows its changes.
 */
#include "features/presenter/strongs_mode_provider.h"

#include "features/presenter/context_preferences.h"

namespace qv::presenter {

const state::Provider<bool> strongsModeProvider("strongsModeProvider", [](state::Ref& ref) {
    return ref.watch(strongsModePersistedProvider);
});

} // namespace qv::presenter
