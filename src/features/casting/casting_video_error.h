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

    // The same, where only the NDI output plays the live screen.
    static constexpr const char* kNdiMessage =
        "This video can't play on the NDI output (unsupported format). Try an MP4 (H.264 or "
        "HEVC).";
    static constexpr const char* kNdiMissingMessage =
        "This video's file is missing, so it can't play on the NDI output. It may have been "
        "moved or deleted: add it again on the Media tab.";
    // Where no output is on: it leaves the live card all the same.
    static constexpr const char* kNoOutputMissingMessage =
        "This video's file is missing, so it can't go live. It may have been moved or "
        "deleted: add it again on the Media tab.";

    // Where the live screen goes when the video failed.
    enum class Outputs { projector, ndiOnly, none };
    // The notice of a video failure (`error` as the casting state holds it).
    static QString noticeFor(const QString& error, Outputs outputs);

    CastingVideoError(state::Container& container, QWidget* parent = nullptr);

private:
    state::Container& container_;
};

} // namespace qv::casting
