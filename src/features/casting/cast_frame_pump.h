#pragma once

#include "features/live_output/pending_pictures_hold.h"
#include "features/live_output/render_capture_service.h"
#include "platform/state/providers.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace qv::casting {

class CastWindowManager;

// Pushes every captured frame to every active display that does not show a
// video alone. Subscribed to capture exactly while a display is active. A
// frame whose picture is still loading is held back (within a limit): the
// windows keep what they show until the picture is in.
class CastFramePump {
public:
    CastFramePump(std::shared_ptr<live_output::RenderCaptureService> capture,
                  std::shared_ptr<CastWindowManager> manager);
    ~CastFramePump();

    void start(const QString& displayId);
    void stop(const QString& displayId);
    void pauseBitmap(const QString& displayId);
    void resumeBitmap(const QString& displayId) { pausedIds_.removeAll(displayId); }
    void stopAll();
    // Asks for a capture after the next frame (a window whose video started
    // or stopped waits for one).
    void refresh();

    const QStringList& activeIds() const { return activeIds_; }
    const QStringList& pausedIds() const { return pausedIds_; }
    bool subscribed() const { return subscription_.has_value(); }

private:
    void _onFrame(const live_output::CaptureFrame& frame);
    void cancel();

    std::shared_ptr<live_output::RenderCaptureService> capture_;
    std::shared_ptr<CastWindowManager> manager_;
    QStringList activeIds_;
    QStringList pausedIds_;
    std::optional<live_output::RenderCaptureSubscription> subscription_;
    live_output::PendingPicturesHold picturesHold_;
};

extern const state::Provider<std::shared_ptr<CastFramePump>> castFramePumpProvider;

} // namespace qv::casting
