/*
 * Decides which extended displays cast and keeps their windows, the bitmap frames and the video in
 * line with what is live. A change of the wanted video enters through _syncVideo and passes by
 * _goLiveOnAll, _started and _cover to the window manager and the frame pump; errors, positions
 * and missing pictures come back through callbacks set in build(). Other calls can run while a
 * method waits at co_await, so methods that touch members afterwards copy alive_ first and test it
 * on waking. currentVideo_ is the yardstick for late work: a delayed start or failure whose intent
 * no longer equals it is dropped.
 */
#include "features/casting/casting_notifier.h"

#include "base/async/spawn.h"
#include "base/time/time_source.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "features/casting/cast_frame_pump.h"
#include "features/casting/cast_window_manager.h"
#include "features/casting/casting_service.h"
#include "features/casting/ndi_notifier.h"
#include "features/display_settings/display_settings_notifier.h"
#include "features/verses/verses_controller.h"
#include "platform/video/safe_mpv.h"

#include <QFileInfo>
#include <algorithm>

namespace qv::casting {

namespace {

// The names the windows take for a cover. The live case leaves the switch and shares the final
// return, so a value outside the enum would also count as "live", that is, uncovered.
QString blackoutVariant(verses::LiveBg bg) {
    switch (bg) {
    case verses::LiveBg::white:
        return QStringLiteral("white");
    case verses::LiveBg::black:
        return QStringLiteral("black");
    case verses::LiveBg::clear:
        return QStringLiteral("clear");
    case verses::LiveBg::live:
        break;
    }
    return QStringLiteral("live");
}

} // namespace

// The constructor and destructor are defined here because the header only forward-declares Timer,
// and unique_ptr needs the full type to delete it.
CastingNotifier::CastingNotifier() = default;

// Suspended coroutines and callbacks hold their own copy of this shared flag, so they can still
// read it, and stop, once the notifier is gone.
CastingNotifier::~CastingNotifier() {
    *alive_ = false;
}

CastingState CastingNotifier::build(state::Ref& ref) {
    container_ = &ref.container();
    service_ = ref.read(castingServiceProvider);
    manager_ = ref.read(castWindowManagerProvider);
    pump_ = ref.read(castFramePumpProvider);
    auto alive = alive_;
    ref.onDispose([this, alive] {
        *alive = false;
        // The manager is shared and can outlive this notifier, so besides ending the refresh timer
        // its callbacks, which capture this, are emptied.
        refreshTimer_.reset();
        if (manager_) {
            manager_->onVideoError = {};
            manager_->onVideoPosition = {};
            manager_->onVideoNoPicture = {};
        }
    });
    // Only later changes of the wanted video are applied.
    ref.listen(media::videoIntentProvider, [this, alive](const auto&) {
        // The value passed in is ignored: _syncVideo reads the provider itself and compares it
        // with currentVideo_. It is spawned because a listener cannot wait for it.
        if (*alive)
            spawn(_syncVideo());
    });
    ref.listen(state::select(verses::versesControllerProvider,
                             [](const verses::VersesState& s) { return s.liveBg; }),
               [this, alive](verses::LiveBg) {
                   // Covers matter only over a video; with none current, a change of the live
                   // background needs no call to the windows.
                   if (*alive && currentVideo_)
                       spawn(_coverAll());
               });
    manager_->onVideoError = [this, alive](const QString&, const QString& message) {
        if (*alive)
            _onVideoError(message);
    };
    manager_->onVideoPosition = [this, alive](const QString& id, qint64 position, qint64 duration,
                                              bool playing) {
        if (*alive)
            _onVideoPosition(id, position, duration, playing);
    };
    manager_->onVideoNoPicture = [this, alive](const QString& id, const QString& path) {
        if (*alive)
            _onVideoNoPicture(id, path);
    };
    // Queued, so the first refresh starts after build() has returned: it reads and replaces the
    // state, which is only what this function is about to return.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive] {
            if (*alive)
                spawn(_refreshDisplays());
        },
        Qt::QueuedConnection);
    return CastingState{};
}

bool CastingNotifier::refreshTimerActive() const {
    return refreshTimer_ && refreshTimer_->isActive();
}

void CastingNotifier::_publishActive(const QStringList& ids) {
    setState(state().copyWith({.activeDisplayIds = ids}));
}

// Lists the displays again and drops the active ones that are gone. With A and B active and only B
// listed, A's video and frames are stopped and the active list becomes [B].
QCoro::Task<> CastingNotifier::_refreshDisplays() {
    auto alive = alive_;
    const std::vector<DisplayInfo> displays = co_await service_->enumerateExtendedDisplays();
    if (!*alive)
        co_return;
    const auto listed = [&displays](const QString& id) {
        return std::any_of(displays.begin(), displays.end(),
                           [&id](const DisplayInfo& d) { return d.id == id; });
    };
    const QStringList before = state().activeDisplayIds;
    for (const QString& id : before) {
        if (listed(id))
            continue;
        co_await manager_->videoStop(id);
        if (!*alive)
            co_return;
        pump_->stop(id);
        showingLiveVideo_.removeAll(id);
    }
    // Filters the active list as it is now, not the copy from before the waits, so a display
    // switched on or off meanwhile is not undone.
    QStringList kept;
    for (const QString& id : state().activeDisplayIds)
        if (listed(id))
            kept.append(id);
    setState(state().copyWith({.displays = displays, .activeDisplayIds = kept}));
}

// Switches one display on or off. The display is taken by value because a coroutine keeps its
// parameters across waits, while a reference could dangle.
QCoro::Task<> CastingNotifier::toggleDisplay(DisplayInfo display) {
    auto alive = alive_;
    const QString id = display.id;
    if (state().activeDisplayIds.contains(id)) {
        co_await manager_->videoStop(id);
        if (!*alive)
            co_return;
        pump_->stop(id);
        showingLiveVideo_.removeAll(id);
        co_await manager_->closeForDisplay(id);
        if (!*alive)
            co_return;
        // Read after the waits because toggles can overlap. If A and B close together from [A, B],
        // the first publishes [B] and the second must start from that; an older copy would bring A
        // back.
        QStringList ids = state().activeDisplayIds;
        ids.removeAll(id);
        _publishActive(ids);
        co_return;
    }
    const bool opened = co_await manager_->openOnDisplay(display);
    if (!*alive)
        co_return;
    // A window that did not open is not counted as active: the operator sees
    // the display unticked and can try again (the failure was reported).
    if (!opened)
        co_return;
    QStringList ids = state().activeDisplayIds;
    // Two quick toggles of a closed display can both get here, since the id is published only
    // after the window opens; this keeps it in the list once.
    if (!ids.contains(id))
        ids.append(id);
    pump_->start(id);
    _publishActive(ids);
    // The new window missed the go-live of a video already running. currentVideo_ is set first,
    // because _startVideo gives up when it differs from the intent.
    if (const auto video = _desiredVideo()) {
        currentVideo_ = video;
        _startVideoLater(id, *video);
    }
}

void CastingNotifier::_startVideoLater(const QString& displayId, const media::VideoIntent& intent) {
    Timer::singleShot(kVideoStartDelayMs, videoStarts_.get(),
                      [this, displayId, intent] { spawn(_startVideo(displayId, intent)); });
}

QCoro::Task<> CastingNotifier::_startVideo(QString displayId, media::VideoIntent intent) {
    auto alive = alive_;
    // Half a second has passed since this was planned. If the display was switched off or another
    // video went live in that time, starting this one would show the wrong thing.
    if (!*alive || !state().activeDisplayIds.contains(displayId) || currentVideo_ != intent)
        co_return;
    const bool started =
        co_await manager_->videoGoLive(displayId, intent.path, intent.isBackground, intent.dimPct);
    if (!*alive)
        co_return;
    co_await _started(displayId, intent, started);
}

// Settles a display after a start attempt: records whether a live video plays there, then handles
// a failure or sets the cover. A background video is never recorded, since frames must keep
// flowing over it.
QCoro::Task<> CastingNotifier::_started(QString displayId, media::VideoIntent intent,
                                        bool started) {
    if (started && !intent.isBackground) {
        if (!showingLiveVideo_.contains(displayId))
            showingLiveVideo_.append(displayId);
    } else {
        showingLiveVideo_.removeAll(displayId);
    }
    if (!started) {
        // A file gone from the disk never plays: the window refuses it
        // before its engine sees it, so it is told of here, once, and the
        // live screen lets go of it as on a failure while playing.
        if (currentVideo_ == intent && !QFileInfo(intent.path).isFile()) {
            _onVideoError(QString::fromLatin1(kFileMissing));
            co_return;
        }
        // No video there: its frames go on, and the window waits for one.
        pump_->resumeBitmap(displayId);
        // Resuming alone lets frames through again; the refresh asks for one now, so the window
        // need not wait for the next change on screen.
        pump_->refresh();
        co_return;
    }
    // A background video waits for the frame that goes over it.
    if (intent.isBackground)
        pump_->refresh();
    co_await _cover(displayId, true);
}

// Chooses between frames and video, then sends the cover. On a display playing a live video, white
// pauses the frames and sends "white", while clear resumes them and sends "clear". With starting
// false, "live" is sent as well, because an earlier cover may still be on.
QCoro::Task<> CastingNotifier::_cover(QString displayId, bool starting) {
    const verses::LiveBg bg = container_->read(verses::versesControllerProvider).liveBg;
    // A live video is shown alone, without frames; under the broom the
    // frames (the background alone) take its place, so they flow again.
    if (_showsVideoAlone(displayId) && bg != verses::LiveBg::clear)
        pump_->pauseBitmap(displayId);
    else
        pump_->resumeBitmap(displayId);
    // A window starts a video uncovered: on a white, black or swept screen it
    // is covered at once, as the console shows it.
    if (starting && bg == verses::LiveBg::live)
        co_return;
    co_await manager_->videoBlackout(displayId, blackoutVariant(bg));
}

QCoro::Task<> CastingNotifier::_coverAll() {
    auto alive = alive_;
    // A copy, since the state can be replaced during the waits inside the loop; a display closed
    // meanwhile is still visited.
    const QStringList ids = state().activeDisplayIds;
    for (const QString& id : ids) {
        co_await _cover(id, false);
        if (!*alive)
            co_return;
    }
}

// Turns every output off: videos first, then frames, windows, the state and last the NDI output.
// currentVideo_ stays as it is, because the live screen itself has not changed; a display switched
// on later takes the wanted video again.
QCoro::Task<> CastingNotifier::stopAll() {
    auto alive = alive_;
    const QStringList ids = state().activeDisplayIds;
    for (const QString& id : ids) {
        co_await manager_->videoStop(id);
        if (!*alive)
            co_return;
    }
    pump_->stopAll();
    showingLiveVideo_.clear();
    co_await manager_->closeAll();
    if (!*alive)
        co_return;
    setState(state().copyWith({.activeDisplayIds = QStringList{}, .browserTabActive = false}));
    if (container_->read(ndiNotifierProvider).isActive)
        co_await container_->notifier(ndiNotifierProvider).stopBroadcast();
}

// Whether NDI is on is kept by its own notifier, so nothing in the casting state changes here.
QCoro::Task<> CastingNotifier::toggleNdi() {
    NdiNotifier& ndi = container_->notifier(ndiNotifierProvider);
    if (container_->read(ndiNotifierProvider).isActive)
        co_await ndi.stopBroadcast();
    else
        co_await ndi.startBroadcast();
}

// Only flips the flag, which counts as one output in activeCount() and hasAnyActive().
void CastingNotifier::toggleBrowserTab() {
    setState(state().copyWith({.browserTabActive = !state().browserTabActive}));
}

void CastingNotifier::onDropdownOpen() {
    // A second open would replace the running timer and put off its next tick.
    if (state().dropdownOpen)
        return;
    setState(state().copyWith({.dropdownOpen = true}));
    // The timer first fires after kRefreshIntervalMs, so without this call the menu would show an
    // old list for 5 seconds.
    spawn(_refreshDisplays());
    refreshTimer_ = std::make_unique<Timer>();
    QObject::connect(refreshTimer_.get(), &Timer::timeout, [this, alive = alive_] {
        if (*alive)
            spawn(_refreshDisplays());
    });
    refreshTimer_->start(kRefreshIntervalMs);
}

void CastingNotifier::onDropdownClose() {
    if (!state().dropdownOpen)
        return;
    setState(state().copyWith({.dropdownOpen = false}));
    // Ends further ticks only; a refresh already waiting for the host still finishes and publishes
    // its result.
    refreshTimer_.reset();
}

// Sends one command to each active display in turn. Seeking to 1500 on display A gives
// {"displayId": "A", "positionMs": 1500, "exact": true}. The keys of extra are written last, so
// one called displayId would replace the target.
QCoro::Task<> CastingNotifier::_allActive(QString method, Json extra) {
    auto alive = alive_;
    const QStringList ids = state().activeDisplayIds;
    for (const QString& id : ids) {
        Json args{{"displayId", toStd(id)}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            args[it.key()] = it.value();
        co_await manager_->bestEffort(method, std::move(args));
        if (!*alive)
            co_return;
    }
}

QCoro::Task<> CastingNotifier::videoPlay() {
    // The NDI output is told before the first wait, and also when no display is active; the other
    // playback commands follow the same order.
    container_->notifier(ndiNotifierProvider).videoPlay();
    co_await _allActive(QStringLiteral("videoPlay"), Json::object());
}

QCoro::Task<> CastingNotifier::videoPause() {
    container_->notifier(ndiNotifierProvider).videoPause();
    co_await _allActive(QStringLiteral("videoPause"), Json::object());
}

QCoro::Task<> CastingNotifier::videoSetLoop(bool loop) {
    Json extra{{"loop", loop}};
    container_->notifier(ndiNotifierProvider).videoSetLoop(loop);
    co_await _allActive(QStringLiteral("videoSetLoop"), std::move(extra));
}

QCoro::Task<> CastingNotifier::videoSeek(qint64 positionMs, bool exact) {
    Json extra{{"positionMs", positionMs}, {"exact", exact}};
    container_->notifier(ndiNotifierProvider).videoSeek(positionMs, exact);
    co_await _allActive(QStringLiteral("videoSeek"), std::move(extra));
}

QCoro::Task<> CastingNotifier::videoSetMuted(bool muted) {
    Json extra{{"muted", muted}};
    container_->notifier(ndiNotifierProvider).setVideoMuted(muted);
    co_await _allActive(QStringLiteral("videoSetMuted"), std::move(extra));
}

// Sends the cover as given and leaves the frame flow alone, unlike _cover, which derives both from
// the live background.
QCoro::Task<> CastingNotifier::videoBlackout(QString variant) {
    auto alive = alive_;
    const QStringList ids = state().activeDisplayIds;
    for (const QString& id : ids) {
        co_await manager_->videoBlackout(id, variant);
        if (!*alive)
            co_return;
    }
}

// Stops the video on the active displays and lets frames flow again. It does not touch
// currentVideo_: _syncVideo has already emptied it when it calls this.
QCoro::Task<> CastingNotifier::videoStop() {
    auto alive = alive_;
    const QStringList ids = state().activeDisplayIds;
    for (const QString& id : ids) {
        pump_->resumeBitmap(id);
        // Taken off before the wait, so a _cover running meanwhile does not pause the frames
        // again.
        showingLiveVideo_.removeAll(id);
        co_await manager_->videoStop(id);
        if (!*alive)
            co_return;
    }
    noPictureOn_.clear();
    // The windows keep the video's last picture until the frame of what
    // replaced it.
    if (!ids.isEmpty())
        pump_->refresh();
    _setPosition(VideoPosition{0, 0, false});
}

CastingState CastingNotifier::clearVideoError() {
    // Needs its own flag, because an empty videoError in the changes means "leave as it is".
    setState(state().copyWith({.clearVideoError = true}));
    return state();
}

std::optional<media::VideoIntent> CastingNotifier::_desiredVideo() {
    return container_->read(media::videoIntentProvider);
}

// Brings the outputs to the wanted video. None wanted stops them, no active display leaves only
// the file check, and otherwise the windows start it, at once or after the preview has closed.
QCoro::Task<> CastingNotifier::_syncVideo() {
    auto alive = alive_;
    const std::optional<media::VideoIntent> desired = _desiredVideo();
    if (desired == currentVideo_)
        co_return;
    const std::optional<media::VideoIntent> previous = currentVideo_;
    // Set before any wait, so an overlapping run compares with the newest wish and delayed starts
    // of the old video see that they are outdated.
    currentVideo_ = desired;
    if (!desired) {
        co_await videoStop();
        co_return;
    }
    if (state().activeDisplayIds.isEmpty()) {
        // No window refuses a file gone from the disk here: the live card and
        // the NDI output show nothing of it, so it is told of all the same.
        if (!desired->isBackground && !video::isPlayableFile(desired->path))
            _failLater(*desired, QString::fromLatin1(kFileMissing));
        co_return;
    }
    // Until the windows play it, they keep what they show: a frame captured
    // meanwhile shows the screen without its video (the bare background under
    // a live video, see-through under a background one).
    for (const QString& id : state().activeDisplayIds)
        pump_->pauseBitmap(id);
    const bool previewVideo =
        container_->read(verses::versesControllerProvider).previewVideo.has_value();
    // Going from one video to another starts at once, as does going live with no preview open.
    // Only a first video with a preview takes the delayed path below.
    if (previous || !previewVideo) {
        co_await _goLiveOnAll(*desired);
        co_return;
    }
    container_->notifier(verses::versesControllerProvider).clearPreviewVideo();
    // The windows take it up once the preview let go of it.
    Timer::singleShot(kVideoStartDelayMs, videoStarts_.get(), [this, intent = *desired] {
        if (*alive_ && currentVideo_ == intent)
            spawn(_goLiveOnAll(intent));
    });
    Q_UNUSED(alive);
}

// Starts the video on one display after another. The position is reset to 0 and playing
// beforehand, so the last video's position does not linger until the first report.
QCoro::Task<> CastingNotifier::_goLiveOnAll(media::VideoIntent intent) {
    auto alive = alive_;
    _setPosition(VideoPosition{0, 0, true});
    const QStringList ids = state().activeDisplayIds;
    for (const QString& id : ids) {
        const bool started =
            co_await manager_->videoGoLive(id, intent.path, intent.isBackground, intent.dimPct);
        if (!*alive)
            co_return;
        co_await _started(id, intent, started);
        // Another video can take over during a wait. If that happens while the second of three
        // displays starts, the third is not given the old one; the newer run serves them all.
        if (!*alive || currentVideo_ != intent)
            co_return;
    }
}

// Takes the failed video out of what is wanted: a live video is cleared from the live screen,
// while a background one is replaced by a solid background. The error is published after that.
void CastingNotifier::_onVideoError(const QString& message) {
    if (!currentVideo_ || !currentVideo_->isBackground) {
        container_->notifier(verses::versesControllerProvider).clearLiveVideo();
    } else {
        auto settings = container_->read(display_settings::displaySettingsNotifierProvider);
        settings.bgMode = display_settings::BackgroundMode::solid;
        container_->notifier(display_settings::displaySettingsNotifierProvider)
            .update(std::move(settings));
    }
    if (*alive_)
        setState(state().copyWith({.videoError = message}));
}

void CastingNotifier::_failLater(const media::VideoIntent& intent, const QString& message) {
    // Not inside the state change that made the intent.
    QMetaObject::invokeMethod(
        videoStarts_.get(),
        [this, intent, message] {
            // The call is queued, so the intent may have changed by now; an error for a video no
            // longer live would take down its successor.
            if (*alive_ && currentVideo_ == intent)
                _onVideoError(message);
        },
        Qt::QueuedConnection);
}

void CastingNotifier::videoFailedWithoutWindows(const media::VideoIntent& intent,
                                                const QString& message) {
    // With a window open its own report decides, so the NDI failure is ignored.
    if (state().activeDisplayIds.isEmpty())
        _failLater(intent, message);
}

// A no-picture note counts only for the file it names. After a display reported a.mp3, it shows
// frames while a.mp3 is live, but b.mp4 is shown alone again without the note being removed.
bool CastingNotifier::_showsVideoAlone(const QString& displayId) const {
    if (!showingLiveVideo_.contains(displayId))
        return false;
    const auto told = noPictureOn_.constFind(displayId);
    return told == noPictureOn_.constEnd() || !currentVideo_ || *told != currentVideo_->path;
}

void CastingNotifier::_onVideoNoPicture(const QString& displayId, const QString& path) {
    // A report of a video no longer live changes nothing.
    if (!currentVideo_ || currentVideo_->isBackground || currentVideo_->path != path)
        return;
    // Noted before the check for active displays, so the note and the sound-alone file are kept
    // even if this display was switched off meanwhile.
    noPictureOn_.insert(displayId, path);
    container_->notifier(media::soundAloneFileProvider).set(path);
    if (!state().activeDisplayIds.contains(displayId))
        return;
    // A file of sound alone: the window shows the frames (the background
    // alone) in its place and waits for the next one.
    pump_->resumeBitmap(displayId);
    pump_->refresh();
}

// Ids are compared as text, so of "10" and "9" the clock is "10". With no active display there is
// no clock.
bool CastingNotifier::_isClockDisplay(const QString& displayId) const {
    const QStringList& ids = state().activeDisplayIds;
    if (ids.isEmpty())
        return false;
    return displayId == *std::min_element(ids.begin(), ids.end());
}

void CastingNotifier::_onVideoPosition(const QString& displayId, qint64 positionMs,
                                       qint64 durationMs, bool playing) {
    // Each window reports its own position; following just one keeps the shown time from jumping
    // between slightly different values.
    if (_isClockDisplay(displayId))
        _setPosition(VideoPosition{positionMs, durationMs, playing});
}

// Held in a provider of its own, so frequent position reports do not replace CastingState and wake
// its listeners.
void CastingNotifier::_setPosition(VideoPosition position) {
    container_->notifier(castVideoPositionProvider).set(position);
}

const state::NotifierProvider<CastingNotifier> castingProvider("castingProvider");
const state::StateProvider<VideoPosition> castVideoPositionProvider("castVideoPositionProvider",
                                                                    VideoPosition{});

} // namespace qv::casting
