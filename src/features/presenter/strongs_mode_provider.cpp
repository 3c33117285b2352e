#include "features/presenter/strongs_mode_provider.h"

namespace qv::presenter {

const state::StateProvider<bool> strongsModeProvider("strongsModeProvider", false);

} // namespace qv::presenter
