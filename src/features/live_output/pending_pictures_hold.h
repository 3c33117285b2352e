#pragma once

// A captured frame whose picture (a library image, a background image, a
// poster) is still loading shows the screen without it, a screen that neither
// the step before nor the one after shows. An output holds such frames back,
// so that what it shows stands until the picture is in: for at most kHoldMs
// from the first frame held, after which the frames go out as they are.

#include "base/time/steady_clock.h"
#include "features/live_output/render_capture_service.h"

#include <optional>

namespace qv::live_output {

class PendingPicturesHold {
public:
    static constexpr qint64 kHoldMs = 2'000;

    // True when this frame is to be held back.
    bool holdBack(const CaptureFrame& frame) {
        if (!frame.picturesPending) {
            since_.reset();
            return false;
        }
        const qint64 now = steadyMs();
        if (!since_)
            since_ = now;
        return now - *since_ < kHoldMs;
    }

private:
    std::optional<qint64> since_;
};

} // namespace qv::live_output
