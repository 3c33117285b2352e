#pragma once

#include "features/live_output/pending_pictures_hold.h"
#include "features/live_output/render_capture_service.h"
#include "features/media/video_intent.h"
#include "platform/cast_host/cast_video.h"
#include "platform/state/providers.h"

#include <QString>
#include <deque>
#include <memory>
#include <optional>

namespace qv::casting {

class NdiSender;
class NdiVideoFeeder;

struct NdiState {
    bool isActive = false;
    // The source name the runtime accepted.
    std::optional<QString> activeName;
    // The last start failure, or the first send failure since the last start.
    std::optional<QString> lastError;

    bool usingFallbackName() const {
        return activeName && *activeName != QLatin1String("QuorVantis Live Verse");
    }

    struct Changes {
        std::optional<bool> isActive;
        std::optional<QString> activeName;
        std::optional<QString> lastError;
        bool clearActiveName = false;
        bool clearError = false;
    };
    NdiState copyWith(const Changes& c) const {
        NdiState next = *this;
        if (c.isActive)
            next.isActive = *c.isActive;
        if (c.clearActiveName)
            next.activeName.reset();
        else if (c.activeName)
            next.activeName = c.activeName;
        if (c.clearError)
            next.lastError.reset();
        else if (c.lastError)
            next.lastError = c.lastError;
        return next;
    }
    bool operator==(const NdiState&) const = default;
};

// Switches the NDI source on and off and feeds it the captured live screen,
// with the current video under it or in its place (NdiVideoFeeder).
class NdiNotifier : public state::Notifier<NdiState> {
public:
    static constexpr int kSlowReadBackMs = 50;
    static constexpr int kSlowSendMs = 20;
    static constexpr qint64 kBaselineEveryMs = 60'000;
    static constexpr qint64 kLogEveryMs = 1'000;
    // After the video or its cover changes, how long the last frame sent
    // stands at most while the video's first picture is not in (as on the
    // cast windows).
    static constexpr qint64 kHoldForPicturesMs = cast_host::CastVideo::kFirstPictureWaitMs;

    NdiNotifier();
    ~NdiNotifier() override;
    NdiState build(state::Ref& ref) override;

    QCoro::Task<> startBroadcast();
    QCoro::Task<> stopBroadcast();
    bool isSupported();

    // One captured frame with how long the send took (the capture path
    // measures it; tests give their own numbers).
    void handleFrame(const live_output::CaptureFrame& frame, std::optional<int> sendMs = {});

    // The transport of the video the output plays (nothing without one).
    void videoPlay();
    void videoPause();
    void videoSetLoop(bool loop);
    void videoSeek(qint64 positionMs, bool exact);
    // The operator's mute of the live video (the cast windows play it on the
    // same engine, so it is heard once).
    void setVideoMuted(bool muted);
    bool videoMuted() const { return videoMuted_; }
    NdiVideoFeeder* feeder() const { return feeder_.get(); }
    // True while feeder syncs wait in the queue or run.
    bool syncing() const { return syncing_; }

    // The capture subscription's callback: the frame, with the current video
    // when there is one.
    void _onFrame(const live_output::CaptureFrame& frame);

private:
    void _queueSync(std::optional<media::VideoIntent> intent);
    void _runSyncs();
    void _syncFeeder(const std::optional<media::VideoIntent>& intent);
    // The video or its cover changed: the last frame sent stands until the
    // capture of what replaced it, and the video's first picture.
    void _awaitChange();
    void _sendCurrent();
    void _applyMute();
    void logTelemetry(const live_output::CaptureFrame& frame, int sendMs);
    void cancelSubscription();

    state::Container* container_ = nullptr;
    std::optional<live_output::RenderCaptureSubscription> subscription_;
    std::unique_ptr<NdiVideoFeeder> feeder_;
    // The intents of the changes not yet applied to the feeder, oldest first.
    std::deque<std::optional<media::VideoIntent>> syncQueue_;
    bool syncing_ = false;
    // The last captured frame, drawn over the next pictures of the video.
    std::optional<live_output::CaptureFrame> lastFrame_;
    // Since the video or its cover changed, nothing has gone out yet.
    std::optional<qint64> changedAt_;
    live_output::PendingPicturesHold picturesHold_;
    bool videoMuted_ = false;
    std::optional<qint64> lastLogAt_;
    std::optional<qint64> lastBaselineAt_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const state::NotifierProvider<NdiNotifier> ndiNotifierProvider;

} // namespace qv::casting
