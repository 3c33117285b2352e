#include "features/media/playback/engine_player.h"

#include "base/async/deferred.h"
#include "base/async/settle_later.h"
#include "base/errors.h"
#include "base/time/time_source.h"
#include "features/media/mpv_safety.h"

#include "platform/video/mpv_api.h"
#include "platform/video/mpv_engine_thread.h"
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
enum PropertyId : quint64 { kTimePos = 1, kDuration, kPause, kEof, kVid };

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
                       {"eof-reached", MPV_FORMAT_FLAG},
                       // Which video track plays: "no" for a file of sound alone.
                       {"vid", MPV_FORMAT_STRING}};
    starting_ =
        std::make_unique<video::PendingEngine>(std::move(recipe), this, [this] { engineMade(); });
}

EnginePlayer::~EnginePlayer() {
    // One still being made ends once made.
    starting_.reset();
    // The render context goes before the core, both off the event loop; no
    // callback comes once they are handed over.
    std::unique_ptr<video::MpvRenderThread> renderer = output_ ? output_->release() : nullptr;
    video::releaseEngine(std::move(engine_), std::move(renderer), std::exchange(render_, nullptr));
    output_.reset();
    // A waiter of an open under way hears of it on a later turn.
    if (opening_)
        settleOpen(std::make_exception_ptr(Error(QStringLiteral("the player was closed"))));
}

mpv_handle* EnginePlayer::handle() const {
    return engine_ ? engine_->core() : nullptr;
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
    if (output_)
        output_->attach(made->render);
    else
        render_ = made->render;
    engine_ = std::make_unique<video::MpvEngineThread>(made->core, [this] { wakeup_.wake(); });
    // What was asked for meanwhile, in order, before the file.
    setVolume(volume_);
    setLoop(loop_);
    if (pausedToSet_)
        setPaused(*std::exchange(pausedToSet_, std::nullopt));
    if (!fileToLoad_.isEmpty())
        sendLoad();
}

void EnginePlayer::sendLoad() {
    // A refusal comes as the answer to the load.
    engine_->command(loadVideoCommand(std::exchange(fileToLoad_, QString())), loadReply_);
}

// Every call below only hands its request to the engine's thread: the
// engine's core may be busy (opening a file, waiting for its video output,
// which waits for this thread to draw), and even a queued request waits for
// its lock, which would stop the event loop.

void EnginePlayer::setVolume(int volume) {
    volume_ = std::clamp(volume, 0, 100);
    if (engine_)
        engine_->command({"set", "volume", QByteArray::number(volume_)});
}

void EnginePlayer::setLoop(bool loop) {
    loop_ = loop;
    if (engine_)
        engine_->command({"set", "loop-file", loop ? "inf" : "no"});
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
    // Opened as soon as the engine is made.
    fileToLoad_ = file;
    if (engine_)
        sendLoad();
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
    if (!engine_) {
        pausedToSet_ = paused;
        return;
    }
    engine_->command({"set", "pause", paused ? "yes" : "no"});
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
    if (!engine_)
        return;
    const QByteArray seconds =
        QByteArray::number(double(std::max<qint64>(positionMs, 0)) / 1000.0, 'f', 3);
    engine_->command({"seek", seconds, exact ? "absolute+exact" : "absolute"});
}

void EnginePlayer::drainEvents() {
    if (!engine_)
        return;
    bool more = false;
    for (const video::EngineEvent& event : engine_->takeEvents(kEventsPerTurn, &more)) {
        ++eventsHandled_;
        // A receiver of what the event emits may release the player.
        if (!handleEvent(event))
            return;
    }
    // The rest go to the next turn of the loop.
    if (more)
        wakeup_.wake();
}

bool EnginePlayer::handleEvent(const video::EngineEvent& event) {
    const bool before = playing();
    switch (event.id) {
    case MPV_EVENT_FILE_LOADED:
        loaded_ = true;
        settleOpen(nullptr);
        if (!checkForPicture())
            return false;
        break;
    case MPV_EVENT_COMMAND_REPLY:
        if (event.reply == loadReply_ && event.error < 0)
            settleOpen(std::make_exception_ptr(
                Error(QStringLiteral("the video engine could not open the file: ") +
                      QString::fromUtf8(mpv_error_string(event.error)))));
        break;
    case MPV_EVENT_END_FILE:
        if (event.endReason == MPV_END_FILE_REASON_ERROR)
            settleOpen(std::make_exception_ptr(
                Error(QStringLiteral("the video engine cannot play this file: ") +
                      QString::fromUtf8(mpv_error_string(event.endError)))));
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        if (!handlePropertyChange(event))
            return false;
        break;
    default:
        break;
    }
    if (playing() == before)
        return true;
    const QPointer<EnginePlayer> alive(this);
    emit playingChanged(playing());
    return bool(alive);
}

bool EnginePlayer::handlePropertyChange(const video::EngineEvent& event) {
    const quint64 id = event.reply;
    if (id == kVid) {
        videoTrack_ = event.format == MPV_FORMAT_STRING ? event.text : QByteArray();
        return checkForPicture();
    }
    if (id == kTimePos || id == kDuration) {
        const qint64 ms = event.format == MPV_FORMAT_DOUBLE ? toMs(event.number) : 0;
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
    const bool flag = event.format == MPV_FORMAT_FLAG && event.integer != 0;
    (id == kPause ? paused_ : atEnd_) = flag;
    return true;
}

bool EnginePlayer::checkForPicture() {
    // "auto" until the file is read; then "no" means nothing will be drawn.
    if (noPicture_ || !loaded_ || videoTrack_ != "no")
        return true;
    noPicture_ = true;
    const QPointer<EnginePlayer> alive(this);
    emit noPicture();
    return bool(alive);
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
