#include "features/presenter/presenter_layout.h"

namespace qv::presenter {

PresenterLayoutState PresenterLayout::build(state::Ref&) {
    return {};
}

const state::NotifierProvider<PresenterLayout> presenterLayoutProvider("presenterLayoutProvider");

} // namespace qv::presenter
