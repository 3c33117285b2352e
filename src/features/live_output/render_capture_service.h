#pragma once

// Turns the off-screen capture surface into raw RGBA frames for the cast
// windows and the NDI output. Captures follow markDirty calls, each after the
// next drawn frame, plus a safety capture every 2 s; repaints are held to one
// capture per 67 ms per surface counted from the end of the previous capture,
// while something new going live is captured after the next frame whatever
// came just before. Nothing is captured while nobody subscribes. Everything
// runs on the event loop.

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class QPainter;

namespace qv {
class Timer;
}

namespace qv::live_output {

class FrameScheduler;

// One captured picture: `height` rows top to bottom of `width` pixels in the
// byte order R, G, B, A (straight alpha), rows packed without padding. The
// buffer is shared by every subscriber without copies; subscribers only read
// it, and one that needs it later keeps the QByteArray (a shared handle).
struct CaptureFrame {
    QByteArray rgba;
    int width = 0;
    int height = 0;
    int toImageSyncMs = 0; // rasterising the surface into an image
    int toByteDataMs = 0;  // reading that image back as RGBA bytes
    // A picture the screen shows (library image, background image, poster)
    // was still loading: the frame holds the background without it.
    bool picturesPending = false;
};

// A buffer the service hands a target to draw a frame straight into.
struct StraightFrame {
    uchar* pixels = nullptr; // R, G, B, A rows of the target's logical size
    int slot = 0;            // which of the service's buffers this is
    bool kept = false;       // it still holds what the target last drew into it
    int drawMs = 0;          // reported back: drawing
    int readBackMs = 0;      // and turning premultiplied pixels straight
};

// What a mounted capture surface offers the service.
class CaptureTarget {
public:
    virtual ~CaptureTarget() = default;
    // The surface's size in logical pixels (one pixel each in the capture).
    virtual QSize logicalSize() const = 0;
    // Draws the surface into an image of logicalSize(), cleared to
    // transparent beforehand.
    virtual void renderInto(QPainter& painter) = 0;
    // Changes whenever what renderInto draws may have changed; an equal value
    // means the same pixels as the last time.
    virtual quint64 contentVersion() const = 0;
    // A picture of what renderInto draws is still loading.
    virtual bool picturesPending() const { return false; }
    // Draws the frame as straight R, G, B, A bytes when the target keeps
    // layers that make that cheaper than a whole redraw. False leaves it to
    // renderInto and a read-back of every pixel.
    virtual bool renderStraight(StraightFrame& frame) {
        Q_UNUSED(frame);
        return false;
    }
};

// Identifies a capture surface; the surface widget mounts itself on it.
class CaptureSurfaceKey {
public:
    explicit CaptureSurfaceKey(QString debugLabel) : debugLabel_(std::move(debugLabel)) {}
    const QString& debugLabel() const { return debugLabel_; }

    void mount(CaptureTarget* target) { target_ = target; }
    // Only the target that is mounted unmounts.
    void unmount(CaptureTarget* target) {
        if (target_ == target)
            target_ = nullptr;
    }
    CaptureTarget* target() const { return target_; }

private:
    QString debugLabel_;
    CaptureTarget* target_ = nullptr;
};

class RenderCaptureService;

class RenderCaptureSubscription {
public:
    RenderCaptureSubscription() = default;
    RenderCaptureSubscription(RenderCaptureService* service, QString surfaceId, int id)
        : service_(service), surfaceId_(std::move(surfaceId)), id_(id) {}

    RenderCaptureService* service() const { return service_; }
    const QString& surfaceId() const { return surfaceId_; }
    int id() const { return id_; }
    bool cancelled() const { return cancelled_; }
    // Removes the subscriber; a second call does nothing.
    void cancel();

private:
    RenderCaptureService* service_ = nullptr;
    QString surfaceId_;
    int id_ = 0;
    bool cancelled_ = false;
};

class RenderCaptureService {
public:
    using FrameCallback = std::function<void(const CaptureFrame&)>;

    // Why a capture is asked for. A repaint (settings, a picture loaded, the
    // safety tick) keeps the 67 ms rule. A live change (another verse, song,
    // note, picture or background went live) is captured after the next frame
    // even right after a capture: the capture just taken shows the old
    // content, and waiting out its 67 ms kept the new verse off the projector.
    // Live changes come from the operator and the speech, a few a second.
    enum class Change { repaint, live };

    static constexpr const char* kSurfaceId = "ndi";
    static constexpr int kMinIntervalMs = 67;
    static constexpr int kSafetyIntervalMs = 2000;
    static constexpr int kMetricsIntervalMs = 10000;

    explicit RenderCaptureService(std::shared_ptr<FrameScheduler> scheduler);
    ~RenderCaptureService();
    RenderCaptureService(const RenderCaptureService&) = delete;
    RenderCaptureService& operator=(const RenderCaptureService&) = delete;

    // The key of surface "ndi", made on the first call.
    CaptureSurfaceKey& acquireSurface();
    RenderCaptureSubscription subscribe(FrameCallback callback);
    // Asks for a capture of the surface after the next frame (repaints under
    // the 67 ms rule).
    void markDirty(const QString& surfaceId, Change change = Change::repaint);

    // Observation for tests and diagnostics.
    int subscriberCount() const { return _totalSubs(); }
    bool safetyTimerActive() const { return safetyTimer_ != nullptr; }
    bool metricsTimerActive() const { return metricsTimer_ != nullptr; }
    bool throttleTimerActive(const QString& surfaceId) const;
    bool passScheduled() const { return passScheduled_; }
    // The metrics window of a surface: captures, read-back total and peak.
    struct Metrics {
        int captures = 0;
        qint64 toByteDataTotalMs = 0;
        qint64 toByteDataMaxMs = 0;
    };
    Metrics metrics(const QString& surfaceId) const;
    // Puts numbers into a surface's window (tests of the metrics line).
    void setMetricsForTests(const QString& surfaceId, Metrics metrics);
    // Logs the metrics now, as the 10 s timer does.
    void dumpMetricsNow() { _dumpMetrics(); }

    // "[render-capture] ndi fps=14.9 captures=149 toByteData avg=7ms max=19ms".
    static QString metricsLine(const QString& surfaceId, const Metrics& metrics);

private:
    friend class RenderCaptureSubscription;
    struct Surface;

    Surface& ensureSurface(const QString& id);
    void _unsubscribe(int id);
    int _totalSubs() const;
    void _ensureSafetyTimer();
    void _safetyTick();
    void _dumpMetrics();
    void _schedulePass();
    QCoro::Task<> _runPass();
    QCoro::Task<> _captureSurface(QString id, Surface& surface);
    bool renderFrame(Surface& surface, CaptureFrame& frame);

    std::shared_ptr<FrameScheduler> scheduler_;
    std::vector<std::pair<QString, std::unique_ptr<Surface>>> surfaces_;
    int nextSubscriberId_ = 1;
    std::unique_ptr<Timer> safetyTimer_;
    std::unique_ptr<Timer> metricsTimer_;
    bool passScheduled_ = false;
    // Lets scheduled callbacks notice that the service went.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace qv::live_output
