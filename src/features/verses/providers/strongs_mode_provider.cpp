#include "features/verses/providers/strongs_mode_provider.h"

namespace qv::verses {

const state::StateProvider<bool> strongsModeProvider("strongsModeProvider", false);

} // namespace qv::verses
