#include "features/media/playback/engine_player.h"

#include "base/async/deferred.h"
#include "base/async/settle_later.h"
#include "base/errors.h"
#include "base/time/time_source.h"
#include "features/media/mpv_safety.h"

#include "platform/video/mpv_api.h"
#include "platform/video/mpv_release.h"
#include "platform/video/mpv_render_thread.h"
#include "platform/video/mpv_start.h"
#include "platform/video/safe_mpv.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace qv::media {

namespace {

// The ids of the observed properties, in the recipe's order.
enum PropertyId : quint64 { kTimePos = 1, kDuration, kPause, kEof };

qint64 toMs(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? qint64(std::llround(seconds * 1000)) : 0;
}

} // namespace

struct PendingOpen {
    Deferred<void> opened;
};

EnginePlayer::EnginePlayer(QObject* parent) : QObject(parent) {
    video::useNumericCLocale();
    video::EngineRecipe recipe;
    recipe.options = {{"vo", "libmpv"},
                      {"hwdec", "no"},
                      {"keep-open", "yes"},
                      {"ao", "pulse,alsa"},
                      {"audio-fallback-to-null", "yes"},
                      {"sw-fast", "yes"},
                      {"idle", "yes"}};
    recipe.render = true;
    recipe.observed = {{"time-pos", MPV_FORMAT_DOUBLE},
                       {"duration", MPV_FORMAT_DOUBLE},
                       {"pause", MPV_FORMAT_FLAG},
                       {"eof-reached", MPV_FORMAT_FLAG}};
    starting_ =
        std::make_unique<video::PendingEngine>(std::move(recipe), this, [this] { engineMade(); });
}

EnginePlayer::~EnginePlayer() {
    // One still being made ends once made.
    starting_.reset();
    // The render context goes before the core, both off the event loop; no
    // callback comes once they are handed over.
    std::unique_ptr<video::MpvRenderThread> renderer = output_ ? output_->release() : nullptr;
    if (renderer)
        video::releaseEngine(std::exchange(mpv_, nullptr), std::move(renderer));
    else
        video::releaseEngine(std::exchange(mpv_, nullptr), std::exchange(render_, nullptr));
    output_.reset();
    // A waiter of an open under way hears of it on a later turn.
    if (opening_)
        settleOpen(std::make_exception_ptr(Error(QStringLiteral("the player was closed"))));
}

EngineVideoOutput* EnginePlayer::createVideoOutput() {
    if (!output_) {
        output_ = std::make_unique<EngineVideoOutput>();
        if (render_)
            output_->attach(std::exchange(render_, nullptr));
    }
    return output_.get();
}

void EnginePlayer::engineMade() {
    std::optional<video::MadeEngine> made = starting_ ? starting_->take() : std::nullopt;
    if (!made)
        return;
    starting_.reset();
    if (!made->core) {
        startError_ = made->error;
        fileToLoad_.clear();
        settleOpen(std::make_exception_ptr(Error(made->error)));
        return;
    }
    mpv_ = made->core;
    if (output_)
        output_->attach(made->render);
    else
        render_ = made->render;
    mpv_set_wakeup_callback(mpv_, &video::MpvWakeup::fromEngine, &wakeup_);
    // What it sent before it knew whom to wake.
    wakeup_.wake();
    // What was asked for meanwhile, in order, before the file.
    setVolume(volume_);
    setLoop(loop_);
    if (pausedToSet_)
        setPaused(*std::exchange(pausedToSet_, std::nullopt));
    if (!fileToLoad_.isEmpty())
        sendLoad();
}

void EnginePlayer::sendLoad() {
    const QString file = std::exchange(fileToLoad_, QString());
    if (loadVideoFile(mpv_, file, loadReply_) < 0)
        settleOpen(std::make_exception_ptr(
            Error(QStringLiteral("the video engine could not open ") + file)));
}

// Every call below only queues its request: the engine's core may be busy
// (opening a file, waiting for its video output, which waits for this thread
// to draw), and a call that waited for it would stop the event loop.

void EnginePlayer::setVolume(int volume) {
    volume_ = std::clamp(volume, 0, 100);
    if (!mpv_)
        return;
    double value = volume_;
    mpv_set_property_async(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &value);
}

void EnginePlayer::setLoop(bool loop) {
    loop_ = loop;
    if (!mpv_)
        return;
    const char* value = loop ? "inf" : "no";
    mpv_set_property_async(mpv_, 0, "loop-file", MPV_FORMAT_STRING, &value);
}

QCoro::Task<> EnginePlayer::open(QString path) {
    const QString file = checkedVideoFile(path);
    if (startError_)
        throw Error(*startError_);
    if (opening_)
        settleOpen(std::make_exception_ptr(Error(QStringLiteral("another file was opened"))));
    Deferred<void> opened;
    opening_ = std::make_unique<PendingOpen>();
    opening_->opened = opened;
    loaded_ = false;
    // Each open's answer has a number of its own: an earlier open's answer
    // says nothing of this one.
    static quint64 lastReply = 0;
    loadReply_ = ++lastReply;
    if (!mpv_) {
        // Opened as soon as the engine is made.
        fileToLoad_ = file;
    } else if (loadVideoFile(mpv_, file, loadReply_) < 0) {
        opening_.reset();
        throw Error(QStringLiteral("the video engine could not open ") + path);
    }
    Timer::singleShot(kOpenTimeoutMs, this, [this, reply = loadReply_] {
        if (reply == loadReply_)
            settleOpen(std::make_exception_ptr(
                TimeoutError(QStringLiteral("the video did not open in time"))));
    });
    // Not `this` after this line: the waiter may have released the player.
    co_await opened;
}

void EnginePlayer::settleOpen(std::exception_ptr error) {
    if (!opening_)
        return;
    // Its waiter resumes on a later turn of the loop, so that whatever it does
    // next (releasing this player included) happens outside its calls.
    Deferred<void> opened = std::exchange(opening_, nullptr)->opened;
    if (error)
        rejectLater(opened, error);
    else
        resolveLater(opened);
}

void EnginePlayer::setPaused(bool paused) {
    if (!mpv_) {
        pausedToSet_ = paused;
        return;
    }
    int flag = paused ? 1 : 0;
    mpv_set_property_async(mpv_, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void EnginePlayer::play() {
    // Kept open at its end, a file that played once starts again from 0.
    if (atEnd_)
        seek(0, true);
    setPaused(false);
}

void EnginePlayer::pause() {
    setPaused(true);
}

void EnginePlayer::playOrPause() {
    if (playing())
        pause();
    else
        play();
}

void EnginePlayer::seek(qint64 positionMs, bool exact) {
    // Nothing is open before the engine is made.
    if (!mpv_)
        return;
    const QByteArray seconds =
        QByteArray::number(double(std::max<qint64>(positionMs, 0)) / 1000.0, 'f', 3);
    const char* command[] = {"seek", seconds.constData(), exact ? "absolute+exact" : "absolute",
                             nullptr};
    mpv_command_async(mpv_, 0, command);
}

void EnginePlayer::drainEvents() {
    if (!mpv_)
        return;
    for (int handled = 0; handled < kEventsPerTurn; ++handled) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            return;
        ++eventsHandled_;
        // A receiver of what the event emits may release the player.
        if (!handleEvent(*event))
            return;
    }
    // More may be waiting: they go to the next turn of the loop.
    wakeup_.wake();
}

bool EnginePlayer::handleEvent(const mpv_event& event) {
    const bool before = playing();
    switch (event.event_id) {
    case MPV_EVENT_FILE_LOADED:
        loaded_ = true;
        settleOpen(nullptr);
        break;
    case MPV_EVENT_COMMAND_REPLY:
        if (event.reply_userdata == loadReply_ && event.error < 0)
            settleOpen(std::make_exception_ptr(
                Error(QStringLiteral("the video engine could not open the file: ") +
                      QString::fromUtf8(mpv_error_string(event.error)))));
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (end->reason == MPV_END_FILE_REASON_ERROR)
            settleOpen(std::make_exception_ptr(
                Error(QStringLiteral("the video engine cannot play this file: ") +
                      QString::fromUtf8(mpv_error_string(end->error)))));
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        if (!handlePropertyChange(event.reply_userdata, property->data, property->format))
            return false;
        break;
    }
    default:
        break;
    }
    if (playing() == before)
        return true;
    const QPointer<EnginePlayer> alive(this);
    emit playingChanged(playing());
    return bool(alive);
}

bool EnginePlayer::handlePropertyChange(quint64 id, const void* data, int format) {
    if (id == kTimePos || id == kDuration) {
        const qint64 ms = format == MPV_FORMAT_DOUBLE ? toMs(*static_cast<const double*>(data)) : 0;
        qint64& field = id == kTimePos ? positionMs_ : durationMs_;
        if (field == ms)
            return true;
        field = ms;
        const QPointer<EnginePlayer> alive(this);
        if (id == kTimePos)
            emit positionChanged(ms);
        else
            emit durationChanged(ms);
        return bool(alive);
    }
    const bool flag = format == MPV_FORMAT_FLAG && *static_cast<const int*>(data) != 0;
    (id == kPause ? paused_ : atEnd_) = flag;
    return true;
}

EngineVideoOutput::EngineVideoOutput() = default;

void EngineVideoOutput::attach(mpv_render_context* context) {
    if (renderer_ || !context)
        return;
    renderer_ =
        std::make_unique<video::MpvRenderThread>(context, size_, [this] { wakeup_.wake(); });
}

EngineVideoOutput::~EngineVideoOutput() {
    // Only when the player did not take it (it frees the context before the
    // core): no engine thread waits on this one.
    video::releaseEngine(nullptr, release());
}

std::unique_ptr<video::MpvRenderThread> EngineVideoOutput::release() {
    if (renderer_)
        renderer_->detach();
    return std::move(renderer_);
}

void EngineVideoOutput::setTargetSize(QSize size) {
    size_ = size.expandedTo(QSize(16, 9));
    if (renderer_)
        renderer_->setSize(size_);
}

void EngineVideoOutput::takeFrame() {
    if (!renderer_)
        return;
    const int drawn = renderer_->pictures();
    if (drawn == frames_)
        return;
    frames_ = drawn;
    frame_ = renderer_->picture();
    emit frameChanged();
}

} // namespace qv::media

#include "moc_engine_player.cpp"
