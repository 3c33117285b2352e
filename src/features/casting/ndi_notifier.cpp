#include "features/casting/ndi_notifier.h"

#include "base/async/spawn.h"
#include "base/errors.h"
#include "base/log/debug_print.h"
#include "base/time/steady_clock.h"
#include "base/time/time_source.h"
#include "core/services/error/app_error_handler.h"
#include "core/services/error/report_codes.h"
#include "core/services/telemetry/client_event_logger.h"
#include "core/services/telemetry/client_event_logger_provider.h"
#include "features/casting/casting_notifier.h"
#include "features/casting/ndi_sender.h"
#include "features/casting/ndi_video_feeder.h"
#include "features/live_output/render_capture_service_provider.h"
#include "features/verses/verses_controller.h"
#include "platform/cast_host/cast_video.h"

#include <QElapsedTimer>

namespace qv::casting {

namespace {

cast_host::Blackout blackoutOf(verses::LiveBg bg) {
    switch (bg) {
    case verses::LiveBg::white:
        return cast_host::Blackout::white;
    case verses::LiveBg::black:
        return cast_host::Blackout::black;
    case verses::LiveBg::clear:
        return cast_host::Blackout::clear;
    case verses::LiveBg::live:
        break;
    }
    return cast_host::Blackout::live;
}

} // namespace

NdiNotifier::NdiNotifier() = default;

NdiNotifier::~NdiNotifier() {
    *alive_ = false;
    cancelSubscription();
}

NdiState NdiNotifier::build(state::Ref& ref) {
    container_ = &ref.container();
    ref.onDispose([this, alive = alive_] {
        if (*alive) {
            cancelSubscription();
            syncQueue_.clear();
            feeder_.reset();
        }
    });
    feeder_ = std::make_unique<NdiVideoFeeder>();
    feeder_->onPicture = [this] { _sendCurrent(); };
    feeder_->onPosition = [this](qint64 positionMs, qint64 durationMs, bool playing) {
        // Cast windows report their own; the output's counts alone.
        if (container_->read(castingProvider).activeDisplayIds.isEmpty())
            container_->notifier(castVideoPositionProvider)
                .set(VideoPosition{positionMs, durationMs, playing});
    };
    feeder_->onFailed = [this](const QString& message) {
        debugPrint(QStringLiteral("[ndi] video failed: ") + message);
        // With no cast window, nothing else tells the operator.
        if (const auto intent = feeder_->intent())
            container_->notifier(castingProvider).videoFailedWithoutWindows(*intent, message);
    };
    feeder_->onSoundAlone = [this] {
        const auto intent = feeder_->intent();
        if (intent && !intent->isBackground)
            container_->notifier(media::soundAloneFileProvider).set(intent->path);
    };
    ref.listen(media::videoIntentProvider,
               [this](const std::optional<media::VideoIntent>& intent) { _queueSync(intent); });
    // White or black covers a live video on the output, and the broom hides
    // it, as on the cast windows.
    ref.listen(state::select(verses::versesControllerProvider,
                             [](const verses::VersesState& s) { return s.liveBg; }),
               [this](verses::LiveBg bg) {
                   if (!feeder_ || !feeder_->video())
                       return;
                   feeder_->setBlackout(blackoutOf(bg));
                   // The screen over or in place of the video changes with
                   // the cover: its capture is on its way.
                   _awaitChange();
               });
    return NdiState{};
}

void NdiNotifier::_queueSync(std::optional<media::VideoIntent> intent) {
    syncQueue_.push_back(std::move(intent));
    if (syncing_)
        return;
    syncing_ = true;
    _runSyncs();
}

void NdiNotifier::_runSyncs() {
    auto alive = alive_;
    // A change made while a sync runs waits for it.
    while (*alive && !syncQueue_.empty()) {
        const std::optional<media::VideoIntent> intent = std::move(syncQueue_.front());
        syncQueue_.pop_front();
        try {
            _syncFeeder(intent);
        } catch (...) {
            debugPrint(QStringLiteral("[ndi] feeder sync failed: ") +
                       describeException(std::current_exception()));
        }
    }
    if (*alive)
        syncing_ = false;
}

void NdiNotifier::_syncFeeder(const std::optional<media::VideoIntent>& intent) {
    if (!feeder_)
        return;
    // Nothing plays while the output is off; a start syncs the current intent.
    if (!state().isActive) {
        feeder_->stop();
        return;
    }
    const bool another = intent != feeder_->intent();
    if (another) {
        // Another video starts with its sound on, as the live card shows it.
        videoMuted_ = false;
        // The frame captured while the old video played is not what comes
        // next: under a live video it holds no content (the bare background,
        // often black), under a background video it is see-through. Every
        // change of the intent is a change of the live screen or of its look,
        // so the capture of what replaced the video is on its way.
        _awaitChange();
    }
    feeder_->sync(intent);
    if (!feeder_->video())
        return;
    // A video that starts while the screen is white, black or swept starts
    // covered, as the console shows it.
    feeder_->setBlackout(blackoutOf(container_->read(verses::versesControllerProvider).liveBg));
    _applyMute();
}

void NdiNotifier::_applyMute() {
    // The cast windows play the file on this same engine: one sound, the
    // operator's mute alone decides it.
    if (feeder_)
        feeder_->setMuted(videoMuted_);
}

void NdiNotifier::setVideoMuted(bool muted) {
    videoMuted_ = muted;
    _applyMute();
}

void NdiNotifier::videoPlay() {
    if (feeder_ && feeder_->video())
        feeder_->video()->play();
}

void NdiNotifier::videoPause() {
    if (feeder_ && feeder_->video())
        feeder_->video()->pause();
}

void NdiNotifier::videoSetLoop(bool loop) {
    if (feeder_ && feeder_->video())
        feeder_->video()->setLoop(loop);
}

void NdiNotifier::videoSeek(qint64 positionMs, bool exact) {
    if (feeder_ && feeder_->video())
        feeder_->video()->seek(positionMs, exact);
}

void NdiNotifier::_awaitChange() {
    lastFrame_.reset();
    changedAt_ = steadyMs();
}

void NdiNotifier::_sendCurrent() {
    if (!state().isActive || !lastFrame_ || !feeder_)
        return;
    const cast_host::CastVideo* video = feeder_->video();
    if (changedAt_) {
        // A video that starts has no picture yet: without it the frame would
        // show the screen alone (see-through, or the bare background). A file
        // of sound alone has none to wait for.
        const bool pictureMissing =
            video && video->picture().isNull() && !video->hasFailed() && !video->hasNoPicture();
        if (pictureMissing && steadyMs() - *changedAt_ < kHoldForPicturesMs)
            return;
        changedAt_.reset();
    }
    if (!video) {
        handleFrame(*lastFrame_);
        return;
    }
    live_output::CaptureFrame frame = *lastFrame_;
    frame.rgba = feeder_->compose(frame.rgba, frame.width, frame.height);
    handleFrame(frame);
}

bool NdiNotifier::isSupported() {
    container_->read(ndiSenderProvider);
    return true;
}

void NdiNotifier::cancelSubscription() {
    if (subscription_)
        subscription_->cancel();
    subscription_.reset();
}

QCoro::Task<> NdiNotifier::startBroadcast() {
    if (state().isActive)
        co_return;
    try {
        const auto sender = container_->read(ndiSenderProvider);
        sender->start();
        setState(state().copyWith(
            {.isActive = true, .activeName = sender->activeName(), .clearError = true}));
        cancelSubscription();
        subscription_ =
            container_->read(live_output::renderCaptureServiceProvider)
                ->subscribe([this](const live_output::CaptureFrame& frame) { _onFrame(frame); });
        _queueSync(container_->read(media::videoIntentProvider));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        spawn(AppErrorHandler::report(
            QString::fromLatin1(report_codes::kPresenterNdiStart), error,
            QStringLiteral("NDI startBroadcast (sender + capture subscribe)")));
        setState(state().copyWith({.isActive = false, .lastError = describeException(error)}));
    }
    co_return;
}

QCoro::Task<> NdiNotifier::stopBroadcast() {
    if (!state().isActive)
        co_return;
    cancelSubscription();
    lastFrame_.reset();
    setState(state().copyWith({.isActive = false}));
    _queueSync(std::nullopt);
    try {
        container_->read(ndiSenderProvider)->stop();
    } catch (...) {
    }
    setState(state().copyWith({.clearActiveName = true, .clearError = true}));
    co_return;
}

void NdiNotifier::_onFrame(const live_output::CaptureFrame& frame) {
    // A frame whose picture still loads would show the screen without it.
    if (picturesHold_.holdBack(frame))
        return;
    lastFrame_ = frame;
    _sendCurrent();
}

void NdiNotifier::handleFrame(const live_output::CaptureFrame& frame, std::optional<int> sendMs) {
    QElapsedTimer clock;
    clock.start();
    try {
        container_->read(ndiSenderProvider)->sendFrame(frame.rgba, frame.width, frame.height);
    } catch (...) {
        if (!state().lastError) {
            const std::exception_ptr error = std::current_exception();
            spawn(AppErrorHandler::report(
                QString::fromLatin1(report_codes::kPresenterNdiFirstFailedFrame), error,
                QStringLiteral("NDI sendFrame FFI (first failure of session)")));
            setState(state().copyWith({.lastError = describeException(error)}));
        }
        return;
    }
    const int sent = sendMs.value_or(static_cast<int>(clock.elapsed()));
    const qint64 now = nowMs();
    if (!lastLogAt_ || now - *lastLogAt_ >= kLogEveryMs) {
        debugPrint(QStringLiteral("[ndi] capture %1x%2 toImageSync=%3ms toByteData=%4ms "
                                  "sendFrame=%5ms")
                       .arg(frame.width)
                       .arg(frame.height)
                       .arg(frame.toImageSyncMs)
                       .arg(frame.toByteDataMs)
                       .arg(sent));
        lastLogAt_ = now;
    }
    logTelemetry(frame, sent);
}

void NdiNotifier::logTelemetry(const live_output::CaptureFrame& frame, int sendMs) {
    const qint64 now = nowMs();
    const bool slow = frame.toByteDataMs > kSlowReadBackMs || sendMs > kSlowSendMs;
    const bool baselineDue =
        !slow && (!lastBaselineAt_ || now - *lastBaselineAt_ >= kBaselineEveryMs);
    if (!slow && !baselineDue)
        return;
    if (baselineDue)
        lastBaselineAt_ = now;
    try {
        Json metadata{{"to_image_sync_ms", frame.toImageSyncMs},
                      {"to_byte_data_ms", frame.toByteDataMs},
                      {"send_frame_ms", sendMs},
                      {"width", frame.width},
                      {"height", frame.height}};
        container_->read(clientEventLoggerProvider)
            ->log(QStringLiteral("network_signal"), std::move(metadata),
                  slow ? QStringLiteral("ndi_capture_slow")
                       : QStringLiteral("ndi_capture_baseline"),
                  qint64(frame.toImageSyncMs) + frame.toByteDataMs + sendMs);
    } catch (const std::exception& e) {
        debugPrint(QStringLiteral("[ndi] telemetry log failed: ") + QString::fromUtf8(e.what()));
    }
}

const state::NotifierProvider<NdiNotifier> ndiNotifierProvider("ndiNotifierProvider");

} // namespace qv::casting
