/*
 * Passes on the saved switch by watching it, so readers follow each change of the setting.
 */
#include "features/verses/providers/strongs_mode_provider.h"

#include "features/verses/providers/context_preferences.h"

namespace qv::verses {

const state::Provider<bool> strongsModeProvider("strongsModeProvider", [](state::Ref& ref) {
    return ref.watch(strongsModePersistedProvider);
});

} // namespace qv::verses
