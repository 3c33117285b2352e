#pragma once

#include "features/casting/casting_state.h"
#include "features/media/video_intent.h"
#include "platform/state/providers.h"

#include <QHash>
#include <QObject>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv {
class Timer;
}

namespace qv::casting {

class CastingService;
class CastWindowManager;
class CastFramePump;

// Which extended displays cast, and the cast video in step with what is live.
class CastingNotifier : public state::Notifier<CastingState> {
public:
    static constexpr int kRefreshIntervalMs = 5000;
    static constexpr int kVideoStartDelayMs = 500;
    // The video error of a video whose file is not on the disk (any more).
    static constexpr const char* kFileMissing = "The video file is missing";

    CastingNotifier();
    ~CastingNotifier() override;
    CastingState build(state::Ref& ref) override;

    QCoro::Task<> toggleDisplay(DisplayInfo display);
    QCoro::Task<> stopAll();
    QCoro::Task<> toggleNdi();
    void toggleBrowserTab();
    void onDropdownOpen();
    void onDropdownClose();

    QCoro::Task<> videoPlay();
    QCoro::Task<> videoPause();
    QCoro::Task<> videoSetLoop(bool loop);
    QCoro::Task<> videoSeek(qint64 positionMs, bool exact = true);
    QCoro::Task<> videoSetMuted(bool muted);
    QCoro::Task<> videoBlackout(QString variant);
    QCoro::Task<> videoStop();
    CastingState clearVideoError();
    // The NDI output could not play the intent while no cast window is open
    // (with windows, they tell of it): it fails as on a window.
    void videoFailedWithoutWindows(const media::VideoIntent& intent, const QString& message);

    const std::optional<media::VideoIntent>& currentVideo() const { return currentVideo_; }
    bool refreshTimerActive() const;

private:
    QCoro::Task<> _refreshDisplays();
    QCoro::Task<> _syncVideo();
    QCoro::Task<> _goLiveOnAll(media::VideoIntent intent);
    // A window just opened joins the live video kVideoStartDelayMs later.
    void _startVideoLater(const QString& displayId, const media::VideoIntent& intent);
    QCoro::Task<> _startVideo(QString displayId, media::VideoIntent intent);
    // What a window shows of its video on the live background, and whether
    // frames flow to it; `starting` for a video that has just started.
    QCoro::Task<> _started(QString displayId, media::VideoIntent intent, bool started);
    QCoro::Task<> _cover(QString displayId, bool starting);
    QCoro::Task<> _coverAll();
    QCoro::Task<> _allActive(QString method, Json extra);
    std::optional<media::VideoIntent> _desiredVideo();
    bool _isClockDisplay(const QString& displayId) const;
    void _onVideoError(const QString& message);
    // The intent fails on the next turn of the loop, if still current.
    void _failLater(const media::VideoIntent& intent, const QString& message);
    void _onVideoPosition(const QString& displayId, qint64 positionMs, qint64 durationMs,
                          bool playing);
    void _onVideoNoPicture(const QString& displayId, const QString& path);
    // The display plays the current live video alone: it has a picture, and
    // the frames pause there.
    bool _showsVideoAlone(const QString& displayId) const;
    void _setPosition(VideoPosition position);
    void _publishActive(const QStringList& ids);

    state::Container* container_ = nullptr;
    std::shared_ptr<CastingService> service_;
    std::shared_ptr<CastWindowManager> manager_;
    std::shared_ptr<CastFramePump> pump_;
    std::unique_ptr<Timer> refreshTimer_;
    // Parent of the timers of the video starts still to come: they go with
    // the notifier, where a suspended wait would have stayed for good.
    std::unique_ptr<QObject> videoStarts_ = std::make_unique<QObject>();
    std::optional<media::VideoIntent> currentVideo_;
    // The displays on which the current live video (not a background) plays.
    QStringList showingLiveVideo_;
    // The file of sound alone that each display told of: the frames take
    // the picture's place there.
    QHash<QString, QString> noPictureOn_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const state::NotifierProvider<CastingNotifier> castingProvider;
// The position of the cast video as the display with the smallest active id
// reports it.
extern const state::StateProvider<VideoPosition> castVideoPositionProvider;

} // namespace qv::casting
