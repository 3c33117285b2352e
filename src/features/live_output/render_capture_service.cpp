/*
 * Turns requests for a capture into RGBA frames and hands them to the subscribers. A request marks
 * its surface dirty and books one pass with the frame scheduler; the pass draws each dirty surface
 * that has subscribers and calls them in turn with the same frame. Requests arriving during a
 * capture are noted on the surface and replayed when it ends, and repaints too soon after the last
 * capture wait on a single-shot timer. The pass booked with the scheduler checks a shared flag
 * first, since the service may be gone by then.
 */
#include "features/live_output/render_capture_service.h"
#include "features/live_output/render_capture_service_provider.h"

#include "base/async/spawn.h"
#include "base/log/debug_print.h"
#include "base/time/steady_clock.h"
#include "base/time/time_source.h"
#include "features/live_output/frame_scheduler.h"
#include "features/live_output/rgba_readback.h"

#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>
#include <exception>
#include <typeinfo>
#include <utility>

namespace qv::live_output {

// The service holds each surface by unique_ptr and removes none while it lives, so the address
// stays put when the vector grows. Throttle timers, a running pass and the key returned by
// acquireSurface rely on that.
struct RenderCaptureService::Surface {
    explicit Surface(const QString& id) : key(QStringLiteral("capture-") + id) {}

    CaptureSurfaceKey key;
    std::vector<std::pair<int, FrameCallback>> subscribers;
    bool dirty = true;
    bool capturing = false;
    // A request came in during a capture. pendingLive remembers whether at least one of them was
    // live, so the replay can skip the interval.
    bool pending = false;
    bool pendingLive = false;
    // Steady time at which the last capture attempt ended; empty before the first, which is
    // therefore never throttled.
    std::optional<qint64> lastCaptureAt;
    std::unique_ptr<Timer> throttleTimer;
    Metrics window;
    // The bytes the surface is drawn into, reused while nobody holds them,
    // and the last frame with the content version it shows.
    QByteArray pixels[2];
    // Who drew each buffer last: what it holds is known only to that one.
    const CaptureTarget* drawnBy[2] = {nullptr, nullptr};
    // The buffer drawn last. renderFrame flips it before drawing, so the first frame goes into
    // buffer 1.
    int turn = 0;
    std::optional<quint64> lastVersion;
    CaptureFrame lastFrame;
};

namespace {

// Rethrows the stored exception to get at its type. The reference catch keeps the dynamic type, so
// typeid names the class actually thrown.
QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what()) + QStringLiteral("\n") +
               QString::fromUtf8(typeid(e).name());
    } catch (...) {
        return QStringLiteral("unknown error\n(no stack)");
    }
}

} // namespace

// The flag belongs to this copy of the subscription. Cancelling another copy as well does no harm,
// because _unsubscribe no longer finds the id. The service pointer is a plain one, so the service
// must still exist here.
void RenderCaptureSubscription::cancel() {
    if (cancelled_)
        return;
    cancelled_ = true;
    if (service_)
        service_->_unsubscribe(id_);
}

RenderCaptureService::RenderCaptureService(std::shared_ptr<FrameScheduler> scheduler)
    : scheduler_(std::move(scheduler)) {}

// A callback already handed to the scheduler holds its own handle on this flag and returns when it
// reads false, before touching any member.
RenderCaptureService::~RenderCaptureService() {
    *alive_ = false;
}

RenderCaptureService::Surface& RenderCaptureService::ensureSurface(const QString& id) {
    for (auto& [name, surface] : surfaces_)
        if (name == id)
            return *surface;
    surfaces_.emplace_back(id, std::make_unique<Surface>(id));
    return *surfaces_.back().second;
}

CaptureSurfaceKey& RenderCaptureService::acquireSurface() {
    return ensureSurface(QString::fromLatin1(kSurfaceId)).key;
}

// The subscriber is added first, because both _ensureSafetyTimer and markDirty do nothing while
// there is none. If the content has not changed since the last capture, the newcomer is sent that
// same frame.
RenderCaptureSubscription RenderCaptureService::subscribe(FrameCallback callback) {
    const QString id = QString::fromLatin1(kSurfaceId);
    Surface& surface = ensureSurface(id);
    const int subscriberId = nextSubscriberId_++;
    surface.subscribers.emplace_back(subscriberId, std::move(callback));
    _ensureSafetyTimer();
    markDirty(id);
    return RenderCaptureSubscription(this, id, subscriberId);
}

void RenderCaptureService::markDirty(const QString& surfaceId, Change change) {
    Surface* surface = nullptr;
    for (auto& [name, s] : surfaces_)
        if (name == surfaceId)
            surface = s.get();
    if (!surface || surface->subscribers.empty())
        return;
    if (surface->capturing) {
        surface->pending = true;
        // Once live, the note stays live: a later repaint during the same capture must not bring
        // the interval back.
        surface->pendingLive = surface->pendingLive || change == Change::live;
        return;
    }
    // If the last capture ended at 1000 ms, a repaint at 1020 has passed = 20 and waits 47 ms,
    // while one at 1067 goes straight on. Live changes skip this block.
    if (change == Change::repaint && surface->lastCaptureAt) {
        // On the steady clock: a change of the wall clock neither stalls nor
        // bursts captures. The wait never exceeds the interval.
        const qint64 passed = std::max<qint64>(0, steadyMs() - *surface->lastCaptureAt);
        if (passed < kMinIntervalMs) {
            // The waiting timer will ask for a capture anyway, and that one shows this repaint
            // too.
            if (surface->throttleTimer)
                return;
            surface->throttleTimer = std::make_unique<Timer>();
            surface->throttleTimer->setSingleShot(true);
            QObject::connect(surface->throttleTimer.get(), &Timer::timeout,
                             [this, surface, surfaceId] {
                                 // Deleted later: this runs inside its signal.
                                 surface->throttleTimer.release()->deleteLater();
                                 // The pointer is already empty here, so if the timer fired
                                 // slightly early, markDirty can start another for the remainder.
                                 markDirty(surfaceId);
                             });
            surface->throttleTimer->start(int(kMinIntervalMs - passed));
            return;
        }
    }
    // The coming capture shows whatever a repaint waiting out the 67 ms asked
    // for as well.
    surface->throttleTimer.reset();
    surface->dirty = true;
    _schedulePass();
}

bool RenderCaptureService::throttleTimerActive(const QString& surfaceId) const {
    for (const auto& [name, s] : surfaces_)
        if (name == surfaceId)
            return s->throttleTimer != nullptr;
    return false;
}

void RenderCaptureService::_schedulePass() {
    if (passScheduled_)
        return;
    passScheduled_ = true;
    scheduler_->addPostFrameCallback([this, alive = alive_] {
        if (!*alive)
            return;
        // Cleared before the pass starts, so a request made from inside it books a further pass
        // instead of being swallowed.
        passScheduled_ = false;
        spawn(_runPass());
    });
}

QCoro::Task<> RenderCaptureService::_runPass() {
    auto alive = alive_;
    // A copy of the list, because a subscriber called during the pass could add a surface and move
    // the vector's elements.
    std::vector<std::pair<QString, Surface*>> snapshot;
    for (auto& [name, s] : surfaces_)
        snapshot.emplace_back(name, s.get());
    for (auto& [name, surface] : snapshot) {
        if (!*alive)
            co_return;
        if (!surface->dirty || surface->subscribers.empty())
            continue;
        // Cleared before the capture. _captureSurface may set it again while replaying a noted
        // request, and clearing it afterwards would lose that request.
        surface->dirty = false;
        co_await _captureSurface(name, *surface);
    }
}

// Fills the frame in one of three ways: the last frame again, the target's own straight drawing,
// or a painter on a cleared image followed by a read-back. Returns false when no target is
// mounted.
bool RenderCaptureService::renderFrame(Surface& surface, CaptureFrame& frame) {
    CaptureTarget* target = surface.key.target();
    if (!target)
        return false;
    const QSize size = target->logicalSize();
    const quint64 version = target->contentVersion();
    // The size is compared too, so a resized target is drawn anew even at an equal version.
    if (surface.lastVersion == version && surface.lastFrame.width == size.width() &&
        surface.lastFrame.height == size.height()) {
        // Same pixels as last time: the same buffer goes out again.
        frame = surface.lastFrame;
        frame.toImageSyncMs = 0;
        frame.toByteDataMs = 0;
        // Asked anew, since the stored frame only has the answer from when it was drawn.
        frame.picturesPending = target->picturesPending();
        return true;
    }
    QElapsedTimer watch;
    watch.start();
    // Drawn straight into the frame's bytes; a buffer that a subscriber still
    // holds is left to it and a new one is made.
    const qsizetype bytes = qsizetype(size.width()) * size.height() * 4;
    // Two buffers in turn: the last frame keeps one for a repeat.
    surface.turn = 1 - surface.turn;
    QByteArray& pixels = surface.pixels[surface.turn];
    // Detached means that no other QByteArray shares the bytes. Frame 1 goes into buffer 1, frame
    // 2 into buffer 0, and frame 3 can reuse buffer 1, which lastFrame let go of when frame 2
    // replaced it.
    const bool reused = pixels.size() == bytes && pixels.isDetached();
    if (!reused)
        pixels = QByteArray(bytes, Qt::Uninitialized);
    // The old content is usable only if both the memory and the target that drew it are the same.
    // The stored pointer is just compared, never followed.
    const bool kept = reused && surface.drawnBy[surface.turn] == target;
    surface.drawnBy[surface.turn] = target;
    StraightFrame straight{reinterpret_cast<uchar*>(pixels.data()), surface.turn, kept};
    if (target->renderStraight(straight)) {
        frame.toImageSyncMs = straight.drawMs;
        frame.toByteDataMs = straight.readBackMs;
    } else {
        {
            // The image wraps the frame's bytes without owning them. The inner scope ends the
            // painter and the image before the bytes are converted in place.
            QImage canvas(straight.pixels, size.width(), size.height(), size.width() * 4,
                          QImage::Format_RGBA8888_Premultiplied);
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            target->renderInto(painter);
        }
        frame.toImageSyncMs = int(watch.elapsed());
        watch.restart();
        unpremultiplyRgba(pixels);
        frame.toByteDataMs = int(watch.elapsed());
    }
    frame.rgba = pixels;
    frame.width = size.width();
    frame.height = size.height();
    frame.picturesPending = target->picturesPending();
    // This version was read before drawing, so a change made meanwhile differs from it and is
    // drawn next time.
    surface.lastVersion = version;
    surface.lastFrame = frame;
    return true;
}

// The id is taken by value so that the coroutine owns its copy. Whatever happens while drawing or
// in a subscriber, the code after the try block runs and frees the surface for the next capture.
QCoro::Task<> RenderCaptureService::_captureSurface(QString id, Surface& surface) {
    if (surface.capturing) {
        surface.pending = true;
        co_return;
    }
    surface.capturing = true;
    surface.pending = false;
    try {
        CaptureFrame frame;
        if (renderFrame(surface, frame) && !frame.rgba.isEmpty()) {
            surface.window.captures += 1;
            surface.window.toByteDataTotalMs += frame.toByteDataMs;
            surface.window.toByteDataMaxMs =
                std::max<qint64>(surface.window.toByteDataMaxMs, frame.toByteDataMs);
            // Iterates over a copy, because a callback may subscribe or cancel. One cancelled
            // during this loop still gets the current frame.
            auto callbacks = surface.subscribers;
            for (auto& [subscriberId, callback] : callbacks) {
                // Caught per subscriber, so one that throws does not keep the frame from the rest.
                try {
                    callback(frame);
                } catch (...) {
                    debugPrint(QStringLiteral("[render-capture] ") + id +
                               QStringLiteral(" subscriber threw: ") +
                               describe(std::current_exception()));
                }
            }
        }
    } catch (...) {
        debugPrint(QStringLiteral("[render-capture] ") + id + QStringLiteral(" capture error: ") +
                   describe(std::current_exception()));
    }
    // Taken after the callbacks, so slow subscribers do not eat into the interval, and before the
    // replay below, which measures from it.
    surface.lastCaptureAt = steadyMs();
    surface.capturing = false;
    if (surface.pending) {
        surface.pending = false;
        // The exchange also resets the note for the next capture. The capturing flag is already
        // down; otherwise markDirty would only note the request again.
        const Change change =
            std::exchange(surface.pendingLive, false) ? Change::live : Change::repaint;
        markDirty(id, change);
    }
}

int RenderCaptureService::_totalSubs() const {
    int total = 0;
    for (const auto& [name, s] : surfaces_)
        total += int(s->subscribers.size());
    return total;
}

// Starts the safety and metrics timers with the first subscriber; _unsubscribe drops both with the
// last.
void RenderCaptureService::_ensureSafetyTimer() {
    if (safetyTimer_ || _totalSubs() == 0)
        return;
    safetyTimer_ = std::make_unique<Timer>();
    QObject::connect(safetyTimer_.get(), &Timer::timeout, [this] { _safetyTick(); });
    safetyTimer_->start(kSafetyIntervalMs);
    if (!metricsTimer_) {
        metricsTimer_ = std::make_unique<Timer>();
        QObject::connect(metricsTimer_.get(), &Timer::timeout, [this] { _dumpMetrics(); });
        metricsTimer_->start(kMetricsIntervalMs);
    }
}

// Picks up changes that nobody reported. When the version and size are unchanged, the last frame
// goes out again without drawing.
void RenderCaptureService::_safetyTick() {
    std::vector<QString> ids;
    for (const auto& [name, s] : surfaces_)
        if (!s->subscribers.empty())
            ids.push_back(name);
    for (const QString& id : ids)
        markDirty(id);
}

QString RenderCaptureService::metricsLine(const QString& surfaceId, const Metrics& m) {
    // The window is the 10 s of the metrics timer, so 149 captures give 14.9.
    const double fps = m.captures / 10.0;
    // Halves round up: (2 * total + captures) / (2 * captures), floored.
    const qint64 avg =
        m.captures > 0 ? (2 * m.toByteDataTotalMs + m.captures) / (2 * m.captures) : 0;
    return QStringLiteral("[render-capture] %1 fps=%2 captures=%3 toByteData avg=%4ms max=%5ms")
        .arg(surfaceId, QString::number(fps, 'f', 1), QString::number(m.captures),
             QString::number(avg), QString::number(m.toByteDataMaxMs));
}

void RenderCaptureService::_dumpMetrics() {
    for (auto& [name, s] : surfaces_) {
        if (s->window.captures <= 0)
            continue;
        debugPrint(metricsLine(name, s->window));
        // Emptied after each line, so the next one counts only its own window.
        s->window = {};
    }
}

RenderCaptureService::Metrics RenderCaptureService::metrics(const QString& surfaceId) const {
    for (const auto& [name, s] : surfaces_)
        if (name == surfaceId)
            return s->window;
    return {};
}

void RenderCaptureService::setMetricsForTests(const QString& surfaceId, Metrics metrics) {
    ensureSurface(surfaceId).window = metrics;
}

void RenderCaptureService::_unsubscribe(int id) {
    Surface* surface = nullptr;
    for (auto& [name, s] : surfaces_)
        if (name == QLatin1String(kSurfaceId))
            surface = s.get();
    if (!surface)
        return;
    auto& subs = surface->subscribers;
    auto it = std::find_if(subs.begin(), subs.end(), [id](const auto& s) { return s.first == id; });
    if (it == subs.end())
        return;
    subs.erase(it);
    // Nobody is left to see the waiting repaint. A pass already booked still runs, but skips a
    // surface without subscribers.
    if (subs.empty())
        surface->throttleTimer.reset();
    if (_totalSubs() == 0) {
        safetyTimer_.reset();
        metricsTimer_.reset();
    }
}

const state::Provider<std::shared_ptr<RenderCaptureService>> renderCaptureServiceProvider(
    "renderCaptureServiceProvider",
    [](state::Ref& ref) {
        return std::make_shared<RenderCaptureService>(ref.read(frameSchedulerProvider));
    },
    state::Lifetime::KeepAlive);

} // namespace qv::live_output
