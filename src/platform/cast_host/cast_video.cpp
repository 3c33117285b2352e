/*
 * Plays one file through libmpv and keeps its latest picture and state for the UI thread. The
 * constructor requests an engine; once engineMade() has it, the render thread and the engine
 * thread start and the commands that waited are sent. Both threads only wake the UI loop, where
 * takePicture() fetches the picture and drainEvents() updates the state that the getters return. A
 * signal may lead a receiver to destroy the video, so the event handlers return whether it still
 * exists. sharedCastVideo() lets several outputs hold the same video.
 */
#include "platform/cast_host/cast_video.h"

#include "base/errors.h"
#include "platform/video/safe_mpv.h"

#include "platform/video/mpv_api.h"
#include "platform/video/mpv_engine_thread.h"
#include "platform/video/mpv_release.h"
#include "platform/video/mpv_render_thread.h"
#include "platform/video/mpv_start.h"
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <utility>
#include <vector>

namespace qv::cast_host {

namespace {

// Told for every failure, whether the engine could not be made or the file ended with an error.
const QString kUnsupported = QStringLiteral("Unsupported video format");

// The ids of the observed properties, in the recipe's order.
enum CastProperty : quint64 { kCastTimePos = 1, kCastDuration, kCastPause, kCastEof, kCastVid };

// Seconds to whole milliseconds: 12.3456 gives 12346. A property without a value, a negative one
// or one that is not finite gives 0.
qint64 castMsOf(const video::EngineEvent& property) {
    if (property.format != MPV_FORMAT_DOUBLE)
        return 0;
    const double seconds = property.number;
    return std::isfinite(seconds) && seconds > 0
               ? static_cast<qint64>(std::llround(seconds * 1000.0))
               : 0;
}

// A property without a value counts as false, so an unknown end reads as not ended.
bool castFlagOf(const video::EngineEvent& property) {
    return property.format == MPV_FORMAT_FLAG && property.integer != 0;
}

} // namespace

CastVideo::CastVideo(const QString& path, bool background, QSize size, QObject* parent)
    : QObject(parent), size_(size), background_(background) {
    if (!video::isPlayableFile(path))
        throw ArgumentError(QStringLiteral("not an existing file: ") + path);
    // libmpv needs the numeric locale to be "C", so this comes before the engine is requested.
    video::useNumericCLocale();
    video::EngineRecipe recipe;
    // Every video starts looping: the console shows each new live video with
    // its repeat on, and "videoSetLoop" turns it off.
    recipe.options = {
        {"vo", "libmpv"},     {"hwdec", "no"},      {"audio-fallback-to-null", "yes"},
        {"keep-open", "yes"}, {"loop-file", "inf"}, {"mute", background ? "yes" : "no"}};
    recipe.render = true;
    recipe.observed = {{"time-pos", MPV_FORMAT_DOUBLE},
                       {"duration", MPV_FORMAT_DOUBLE},
                       {"pause", MPV_FORMAT_FLAG},
                       {"eof-reached", MPV_FORMAT_FLAG},
                       // Which video track plays: "no" for a file of sound alone.
                       {"vid", MPV_FORMAT_STRING}};
    recipe.file = path;
    starting_ =
        std::make_unique<video::PendingEngine>(std::move(recipe), this, [this] { engineMade(); });
    positionTimer_ = new QTimer(this);
    positionTimer_->setInterval(kPositionIntervalMs);
    connect(positionTimer_, &QTimer::timeout, this, &CastVideo::reportPosition);
    positionTimer_->start();
}

CastVideo::~CastVideo() {
    teardown();
}

void CastVideo::teardown() {
    // One still being made ends once made.
    starting_.reset();
    // Off the event loop: ending the engine waits for its threads.
    video::releaseEngine(std::move(engine_), std::move(renderer_));
}

mpv_handle* CastVideo::handle() const {
    return engine_ ? engine_->core() : nullptr;
}

// Ends the waiting phase in one of two ways: without a core the waiting commands are dropped and
// the video fails, otherwise both threads are set up.
void CastVideo::engineMade() {
    std::optional<video::MadeEngine> made = starting_ ? starting_->take() : std::nullopt;
    if (!made)
        return;
    starting_.reset();
    if (!made->core) {
        waitingCommands_.clear();
        fail();
        return;
    }
    // Takes size_ as it is now, so a setSize() from while the engine was being made counts.
    renderer_ = std::make_unique<video::MpvRenderThread>(
        made->render, size_, [this] { pictureWakeup_.wake(); }, true);
    engine_ =
        std::make_unique<video::MpvEngineThread>(made->core, [this] { eventsWakeup_.wake(); });
    // Only after engine_ is set, which send() dereferences. The commands go out in the order they
    // were given.
    for (const std::vector<QByteArray>& args : std::exchange(waitingCommands_, {}))
        send(args);
}

void CastVideo::setSize(QSize size) {
    size_ = size;
    if (renderer_)
        renderer_->setSize(size);
}

// Several pictures between two calls become one: with 4 taken and 7 drawn, the picture is fetched
// once and pictureChanged() goes out once.
void CastVideo::takePicture() {
    if (!renderer_)
        return;
    const int drawn = renderer_->pictures();
    if (drawn == picturesTaken_)
        return;
    // Holds the count from before the fetch, so a picture finished meanwhile still differs at the
    // next wake-up.
    picturesTaken_ = drawn;
    picture_ = renderer_->picture(&screenPicture_);
    // The position last reported by the engine, not a time stamp of the frame itself.
    pictureTimeMs_ = positionMs_;
    Q_EMIT pictureChanged();
}

void CastVideo::drainEvents() {
    if (!engine_)
        return;
    bool more = false;
    // When handleEvent() gives false this object is gone, so the return must come before any
    // member is touched, the wake-up below included.
    for (const video::EngineEvent& event : engine_->takeEvents(kEventsPerTurn, &more))
        if (!handleEvent(event))
            return;
    // The rest go to the next turn of the loop.
    if (more)
        eventsWakeup_.wake();
}

bool CastVideo::handleEvent(const video::EngineEvent& event) {
    if (event.id == MPV_EVENT_PROPERTY_CHANGE) {
        const video::EngineEvent& property = event;
        // The reply holds the id the property is observed under, so CastProperty must keep the
        // order of recipe.observed, counted from 1.
        switch (event.reply) {
        case kCastTimePos:
            positionMs_ = castMsOf(property);
            break;
        case kCastDuration:
            durationMs_ = castMsOf(property);
            break;
        case kCastPause:
            paused_ = castFlagOf(property);
            break;
        case kCastEof:
            ended_ = castFlagOf(property);
            break;
        case kCastVid:
            videoTrack_ = property.format == MPV_FORMAT_STRING ? property.text : QByteArray();
            // The track and the loaded file are reported separately, so both places ask, and
            // whichever comes last completes the condition.
            return checkForPicture();
        default:
            break;
        }
        return true;
    }
    if (event.id == MPV_EVENT_FILE_LOADED) {
        fileLoaded_ = true;
        return checkForPicture();
    }
    if (event.id != MPV_EVENT_END_FILE)
        return true;
    // Other reasons for an end are no failure, and failed_ keeps a failure from being told twice.
    if (event.endReason != MPV_END_FILE_REASON_ERROR || failed_)
        return true;
    return fail();
}

bool CastVideo::fail() {
    // Set before the signal, so receivers already see hasFailed() and playing() is false.
    failed_ = true;
    positionTimer_->stop();
    // Its receivers may let go of the last hold on this video.
    const QPointer<CastVideo> alive(this);
    Q_EMIT failed(kUnsupported);
    return bool(alive);
}

bool CastVideo::checkForPicture() {
    // Before the file is read the track is "auto"; once read, "no" means
    // that nothing will ever be drawn.
    if (noPicture_ || failed_ || !fileLoaded_ || videoTrack_ != "no")
        return true;
    // Set before the signal, so noPicture() goes out at most once.
    noPicture_ = true;
    const QPointer<CastVideo> alive(this);
    Q_EMIT noPicture();
    return bool(alive);
}

void CastVideo::reportPosition() {
    if (failed_)
        return;
    // Goes out for paused and ended videos too, and from construction on, with zeros until the
    // engine has reported.
    Q_EMIT positionChanged(positionMs(), durationMs(), playing());
}

void CastVideo::command(std::initializer_list<const char*> args) {
    // Copied because the pointers may end with the caller, as the number text in seek() does,
    // while the command may wait for the engine.
    std::vector<QByteArray> copied(args.begin(), args.end());
    if (engine_)
        send(copied);
    else if (!failed_)
        waitingCommands_.push_back(std::move(copied));
}

// Needs engine_ to be set; command() and engineMade() see to that.
void CastVideo::send(const std::vector<QByteArray>& args) {
    // To the engine's thread: even a queued command waits for the engine's
    // lock, which it holds while it sends an event.
    engine_->command(args);
}

void CastVideo::play() {
    command({"set", "pause", "no"});
}

void CastVideo::pause() {
    command({"set", "pause", "yes"});
}

void CastVideo::setLoop(bool loop) {
    command({"set", "loop-file", loop ? "inf" : "no"});
}

void CastVideo::seek(qint64 positionMs, bool exact) {
    // 1500 ms becomes "1.500"; a negative position becomes "0.000".
    const QByteArray seconds = QByteArray::number(std::max<qint64>(0, positionMs) / 1000.0, 'f', 3);
    command({"seek", seconds.constData(), "absolute", exact ? "exact" : "keyframes"});
}

void CastVideo::setMuted(bool muted) {
    command({"set", "mute", muted ? "yes" : "no"});
}

std::shared_ptr<CastVideo> sharedCastVideo(const QString& path, bool background) {
    // Weak pointers, so the table itself keeps no video playing. The background flag is part of
    // the key because it decides whether the video starts muted.
    static QHash<QPair<QString, bool>, std::weak_ptr<CastVideo>> playing;
    const QPair<QString, bool> key(path, background);
    // A failed video is not handed out again, even while someone holds it; the new one takes its
    // place in the table.
    if (const auto held = playing.value(key).lock(); held && !held->hasFailed())
        return held;
    // Throws for a bad path before anything is inserted.
    auto video = std::make_shared<CastVideo>(path, background, kSharedVideoSize);
    playing.insert(key, video);
    // Forget the ones nobody holds any longer.
    for (auto it = playing.begin(); it != playing.end();)
        it = it->expired() ? playing.erase(it) : std::next(it);
    // Its entry outlived the sweep because `video` holds it.
    return video;
}

} // namespace qv::cast_host

#include "moc_cast_video.cpp"
