#pragma once

// The video of the NDI output: while a live or background video is current,
// the engine of the cast windows plays it into a picture of the output's size,
// and every frame NDI sends is that picture with the captured live screen over
// it (a background video, dimmed) or the picture alone (a live video, which
// white or black covers and the broom replaces by the captured screen, as on
// the cast windows). Without a video, or with a live file of sound alone, the
// captured frame goes out as it is.
// No sound is sent: a live video is heard on this machine unless muted.

#include "features/media/video_intent.h"
#include "platform/cast_host/cast_window.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace qv::cast_host {
class CastVideo;
}

namespace qv::casting {

class NdiVideoFeeder {
public:
    // What the output hears of its video: a new picture, or word that none
    // will come (the frame to send has changed), its position, a failure
    // while it plays.
    std::function<void()> onPicture;
    std::function<void(qint64 positionMs, qint64 durationMs, bool playing)> onPosition;
    std::function<void(const QString& message)> onFailed;
    // The file holds sound alone (told after onPicture).
    std::function<void()> onSoundAlone;

    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    NdiVideoFeeder();
    ~NdiVideoFeeder();
    NdiVideoFeeder(const NdiVideoFeeder&) = delete;
    NdiVideoFeeder& operator=(const NdiVideoFeeder&) = delete;

    // Plays the intent, or stops with none; an intent equal to the playing
    // one changes nothing. Throws Error when the video cannot start (the
    // feeder is stopped then).
    void sync(const std::optional<media::VideoIntent>& intent);
    void stop();
    const std::optional<media::VideoIntent>& intent() const { return intent_; }
    // The engine is the cast windows' own when they play the same file.
    cast_host::CastVideo* video() const { return video_.get(); }
    // The position of the video picture in the frame composed last, in ms
    // (none composed: -1).
    qint64 composedVideoTimeMs() const { return composedVideoTimeMs_; }

    void setMuted(bool muted);
    bool muted() const { return muted_; }
    void setBlackout(cast_host::Blackout blackout) { blackout_ = blackout; }

    // What NDI sends for a captured frame (RGBA rows without padding).
    QByteArray compose(const QByteArray& rgba, int width, int height) const;

private:
    std::optional<media::VideoIntent> intent_;
    std::shared_ptr<cast_host::CastVideo> video_;
    // Holds the connections to the shared engine.
    std::unique_ptr<QObject> listening_;
    mutable qint64 composedVideoTimeMs_ = -1;
    // The frame composed last; reused once nobody else holds it.
    mutable QByteArray composed_;
    bool muted_ = false;
    cast_host::Blackout blackout_ = cast_host::Blackout::live;
};

} // namespace qv::casting
