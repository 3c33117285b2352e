/*
 * An empty coroutine: begin() finishes at once and changes nothing.
 */
#include "core/services/power/recording_keep_active.h"

namespace qv {

QCoro::Task<> RecordingKeepActive::begin() {
    co_return;
}

} // namespace qv
