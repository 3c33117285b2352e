#pragma once

#include <QWidget>

namespace qv::state {
class Container;
}

namespace qv::casting {

// Shows a failed cast video's notice once, then clears the failure. Draws
// nothing itself; it lives in the go-live panel so the notice shows only
// while that panel does.
class CastingVideoError : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kMessage =
        "This video can't play on the projector (unsupported format). Try an MP4 (H.264 or "
        "HEVC).";
    // For a video whose file is not on the disk (any more).
    static constexpr const char* kMissingMessage =
        "This video's file is missing, so it can't play on the projector. It may have been "
        "moved or deleted: add it again on the Media tab.";

    CastingVideoError(state::Container& container, QWidget* parent = nullptr);

private:
    state::Container& container_;
};

} // namespace qv::casting
