#include "platform/cast_host/cast_video.h"

#include "base/errors.h"
#include "platform/video/safe_mpv.h"

#include "platform/video/mpv_api.h"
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

const QString kUnsupported = QStringLiteral("Unsupported video format");

// The ids of the observed properties, in the recipe's order.
enum CastProperty : quint64 { kCastTimePos = 1, kCastDuration, kCastPause, kCastEof, kCastVid };

qint64 castMsOf(const mpv_event_property& property) {
    if (property.format != MPV_FORMAT_DOUBLE || !property.data)
        return 0;
    const double seconds = *static_cast<const double*>(property.data);
    return std::isfinite(seconds) && seconds > 0
               ? static_cast<qint64>(std::llround(seconds * 1000.0))
               : 0;
}

bool castFlagOf(const mpv_event_property& property) {
    return property.format == MPV_FORMAT_FLAG && property.data &&
           *static_cast<const int*>(property.data) != 0;
}

} // namespace

CastVideo::CastVideo(const QString& path, bool background, QSize size, QObject* parent)
    : QObject(parent), size_(size), background_(background) {
    if (!video::isPlayableFile(path))
        throw ArgumentError(QStringLiteral("not an existing file: ") + path);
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
    video::releaseEngine(std::exchange(mpv_, nullptr), std::move(renderer_));
}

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
    mpv_ = made->core;
    renderer_ = std::make_unique<video::MpvRenderThread>(
        made->render, size_, [this] { pictureWakeup_.wake(); }, true);
    mpv_set_wakeup_callback(mpv_, &video::MpvWakeup::fromEngine, &eventsWakeup_);
    // What it sent before it knew whom to wake.
    eventsWakeup_.wake();
    for (const std::vector<QByteArray>& args : std::exchange(waitingCommands_, {}))
        send(args);
}

void CastVideo::setSize(QSize size) {
    size_ = size;
    if (renderer_)
        renderer_->setSize(size);
}

void CastVideo::takePicture() {
    if (!renderer_)
        return;
    const int drawn = renderer_->pictures();
    if (drawn == picturesTaken_)
        return;
    picturesTaken_ = drawn;
    picture_ = renderer_->picture(&screenPicture_);
    pictureTimeMs_ = positionMs_;
    Q_EMIT pictureChanged();
}

void CastVideo::drainEvents() {
    if (!mpv_)
        return;
    for (int handled = 0; handled < kEventsPerTurn; ++handled) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            return;
        if (!handleEvent(*event))
            return;
    }
    // More may be waiting: they go to the next turn of the loop.
    eventsWakeup_.wake();
}

bool CastVideo::handleEvent(const mpv_event& event) {
    if (event.event_id == MPV_EVENT_PROPERTY_CHANGE) {
        const auto& property = *static_cast<const mpv_event_property*>(event.data);
        switch (event.reply_userdata) {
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
            videoTrack_ = property.format == MPV_FORMAT_STRING && property.data
                              ? QByteArray(*static_cast<char* const*>(property.data))
                              : QByteArray();
            return checkForPicture();
        default:
            break;
        }
        return true;
    }
    if (event.event_id == MPV_EVENT_FILE_LOADED) {
        fileLoaded_ = true;
        return checkForPicture();
    }
    if (event.event_id != MPV_EVENT_END_FILE)
        return true;
    const auto* end = static_cast<const mpv_event_end_file*>(event.data);
    if (!end || end->reason != MPV_END_FILE_REASON_ERROR || failed_)
        return true;
    return fail();
}

bool CastVideo::fail() {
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
    noPicture_ = true;
    const QPointer<CastVideo> alive(this);
    Q_EMIT noPicture();
    return bool(alive);
}

void CastVideo::reportPosition() {
    if (failed_)
        return;
    Q_EMIT positionChanged(positionMs(), durationMs(), playing());
}

void CastVideo::command(std::initializer_list<const char*> args) {
    std::vector<QByteArray> copied(args.begin(), args.end());
    if (mpv_)
        send(copied);
    else if (!failed_)
        waitingCommands_.push_back(std::move(copied));
}

void CastVideo::send(const std::vector<QByteArray>& args) {
    std::vector<const char*> list;
    for (const QByteArray& arg : args)
        list.push_back(arg.constData());
    list.push_back(nullptr);
    // Queued: the core may be busy, waiting for its video output, which
    // waits for this thread to draw.
    mpv_command_async(mpv_, 0, list.data());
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
    const QByteArray seconds = QByteArray::number(std::max<qint64>(0, positionMs) / 1000.0, 'f', 3);
    command({"seek", seconds.constData(), "absolute", exact ? "exact" : "keyframes"});
}

void CastVideo::setMuted(bool muted) {
    command({"set", "mute", muted ? "yes" : "no"});
}

std::shared_ptr<CastVideo> sharedCastVideo(const QString& path, bool background) {
    static QHash<QPair<QString, bool>, std::weak_ptr<CastVideo>> playing;
    const QPair<QString, bool> key(path, background);
    if (const auto held = playing.value(key).lock(); held && !held->hasFailed())
        return held;
    auto video = std::make_shared<CastVideo>(path, background, kSharedVideoSize);
    playing.insert(key, video);
    // Forget the ones nobody holds any longer.
    for (auto it = playing.begin(); it != playing.end();)
        it = it->expired() ? playing.erase(it) : std::next(it);
    return video;
}

} // namespace qv::cast_host

#include "moc_cast_video.cpp"
