#pragma once

#include "base/json/json.h"
#include "features/casting/display_info.h"
#include "platform/channels/method_channel.h"
#include "platform/state/providers.h"

#include <QByteArray>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace qv::casting {

// Opens and closes cast windows, pushes frames and drives the cast video over
// the "quorvantis.casting" channel. No operation lets a failure escape: each
// reports or logs it and answers false where it answers at all.
class CastWindowManager {
public:
    using VideoErrorHandler = std::function<void(const QString& displayId, const QString& message)>;
    using VideoPositionHandler = std::function<void(const QString& displayId, qint64 positionMs,
                                                    qint64 durationMs, bool playing)>;

    using VideoNoPictureHandler =
        std::function<void(const QString& displayId, const QString& path)>;

    // Set by the casting notifier; calls from the host before that are ignored.
    VideoErrorHandler onVideoError;
    VideoPositionHandler onVideoPosition;
    // A live video that the window plays has sound alone.
    VideoNoPictureHandler onVideoNoPicture;

    QCoro::Task<bool> openOnDisplay(DisplayInfo display);
    QCoro::Task<> closeForDisplay(QString displayId);
    QCoro::Task<> closeAll();
    // The buffer is shared with the call, not copied.
    QCoro::Task<> pushCastFrame(QString displayId, QByteArray rgba, int width, int height);
    QCoro::Task<bool> videoGoLive(QString displayId, QString path, bool background, int dimPct);
    QCoro::Task<> videoStop(QString displayId);
    QCoro::Task<> videoBlackout(QString displayId, QString variant);
    // The transport calls, whose argument maps the caller builds.
    QCoro::Task<> bestEffort(QString method, Json arguments);

    // The host's calls ("videoError", "videoPosition", "videoNoPicture"); throws for values of
    // the wrong type, which the host receives as an error reply.
    QCoro::Task<Json> handleNativeCall(channels::MethodCall call);
};

// The run's one manager; its handler answers the host's calls, and its
// disposal closes every cast window.
extern const state::Provider<std::shared_ptr<CastWindowManager>> castWindowManagerProvider;

} // namespace qv::casting
