#pragma once

#include "features/casting/display_info.h"
#include "platform/state/providers.h"

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace qv::casting {

// Lists the extended displays the host knows.
class CastingService {
public:
    // Every display but the primary, in the host's order; an empty list
    // (after a "presenter-008" report) when the host or any entry fails.
    QCoro::Task<std::vector<DisplayInfo>> enumerateExtendedDisplays();
};

extern const state::Provider<std::shared_ptr<CastingService>> castingServiceProvider;

} // namespace qv::casting
