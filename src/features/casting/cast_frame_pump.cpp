/*
 * Fans each captured frame out to the active displays. Starting a display opens the single capture
 * subscription if none is held, and stopping the last one drops it. In between, a frame that the
 * hold lets through is sent to each active display that is not paused, without waiting for earlier
 * sends. The provider at the end builds the pump and stops it on disposal.
 */
#include "features/casting/cast_frame_pump.h"

#include "base/async/spawn.h"
#include "base/log/debug_print.h"
#include "features/casting/cast_window_manager.h"
#include "features/live_output/render_capture_service_provider.h"

namespace qv::casting {

CastFramePump::CastFramePump(std::shared_ptr<live_output::RenderCaptureService> capture,
                             std::shared_ptr<CastWindowManager> manager)
    : capture_(std::move(capture)), manager_(std::move(manager)) {}

CastFramePump::~CastFramePump() {
    // The capture callback holds a bare this, so the subscription has to end before the pump does.
    cancel();
}

void CastFramePump::start(const QString& displayId) {
    // A repeated start neither lists the id twice nor subscribes twice, so a frame goes out once
    // per display.
    if (!activeIds_.contains(displayId))
        activeIds_.append(displayId);
    if (!subscription_)
        subscription_ = capture_->subscribe(
            [this](const live_output::CaptureFrame& frame) { _onFrame(frame); });
}

void CastFramePump::stop(const QString& displayId) {
    activeIds_.removeAll(displayId);
    // The pause goes with the display: a later start of the same id begins unpaused.
    pausedIds_.removeAll(displayId);
    if (activeIds_.isEmpty())
        cancel();
}

void CastFramePump::pauseBitmap(const QString& displayId) {
    // The id need not be active. A pause set before start() already applies to the first frame.
    if (!pausedIds_.contains(displayId))
        pausedIds_.append(displayId);
}

void CastFramePump::stopAll() {
    activeIds_.clear();
    pausedIds_.clear();
    cancel();
}

void CastFramePump::refresh() {
    capture_->markDirty(QString::fromLatin1(live_output::RenderCaptureService::kSurfaceId),
                        live_output::RenderCaptureService::Change::live);
}

void CastFramePump::cancel() {
    if (subscription_)
        subscription_->cancel();
    // Emptying the optional lets start() subscribe again and makes a second cancel() do nothing.
    subscription_.reset();
}

void CastFramePump::_onFrame(const live_output::CaptureFrame& frame) {
    if (activeIds_.isEmpty() || picturesHold_.holdBack(frame))
        return;
    // Loops over a copy, so the iteration stays valid if activeIds_ changes while the pushes are
    // being started.
    const QStringList ids = activeIds_;
    for (const QString& id : ids) {
        if (pausedIds_.contains(id))
            continue;
        // The frame's buffer is shared with every push, never copied.
        spawn(manager_->pushCastFrame(id, frame.rgba, frame.width, frame.height),
              [id](std::exception_ptr error) {
                  // Rethrowing is the way to read the message out of an exception_ptr.
                  try {
                      std::rethrow_exception(error);
                  } catch (const std::exception& e) {
                      debugPrint(QStringLiteral("CastFramePump push(") + id +
                                 QStringLiteral(") failed: ") + QString::fromUtf8(e.what()));
                  } catch (...) {
                  }
              });
    }
}

const state::Provider<std::shared_ptr<CastFramePump>>
    castFramePumpProvider("castFramePumpProvider", [](state::Ref& ref) {
        auto pump =
            std::make_shared<CastFramePump>(ref.read(live_output::renderCaptureServiceProvider),
                                            ref.read(castWindowManagerProvider));
        // The captured pointer keeps the pump alive until the provider is disposed of.
        ref.onDispose([pump] { pump->stopAll(); });
        return pump;
    });

} // namespace qv::casting
