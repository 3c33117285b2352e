#pragma once

#include <qcoro/qcorotask.h>

namespace qv {

// The hook around recording for keeping the machine active. The wake lock
// already keeps the display (and with it the machine) awake during a session,
// so this has nothing to do; the transcription controller still calls it at
// the start and end of a session.
class RecordingKeepActive {
public:
    static QCoro::Task<> begin();
};

} // namespace qv
