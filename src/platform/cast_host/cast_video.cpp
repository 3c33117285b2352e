#include "platform/cast_host/cast_video.h"

#include "base/errors.h"
#include "platform/video/safe_mpv.h"

#include "platform/video/mpv_api.h"
#include <QHash>
#include <QMetaObject>
#include <QTimer>
#include <cmath>
#include <mutex>

namespace qv::cast_host {

// The engine calls back from its own threads; the relay posts to the UI loop
// only while the video object exists (its destructor takes the lock first).
struct MpvRelay {
    std::mutex mutex;
    CastVideo* target = nullptr;

    void post(void (CastVideo::*member)()) {
        const std::lock_guard lock(mutex);
        if (target)
            QMetaObject::invokeMethod(
                target, [t = target, member] { (t->*member)(); }, Qt::QueuedConnection);
    }
};

namespace {

const QString kUnsupported = QStringLiteral("Unsupported video format");

qint64 msOf(mpv_handle* mpv, const char* property) {
    double seconds = 0;
    if (mpv_get_property(mpv, property, MPV_FORMAT_DOUBLE, &seconds) < 0 ||
        !std::isfinite(seconds) || seconds < 0)
        return 0;
    return static_cast<qint64>(std::llround(seconds * 1000.0));
}

} // namespace

CastVideo::CastVideo(const QString& path, bool background, QSize size, QObject* parent)
    : QObject(parent), size_(size), background_(background) {
    if (!video::isPlayableFile(path))
        throw ArgumentError(QStringLiteral("not an existing file: ") + path);
    video::useNumericCLocale();
    mpv_ = mpv_create();
    if (!mpv_)
        throw Error(QStringLiteral("the video engine could not be created"));
    video::applySafeOptions(mpv_);
    // Every video starts looping: the console shows each new live video with
    // its repeat on, and "videoSetLoop" turns it off.
    for (const auto& [name, value] : {std::pair{"vo", "libmpv"},
                                      {"hwdec", "no"},
                                      {"audio-fallback-to-null", "yes"},
                                      {"keep-open", "yes"},
                                      {"loop-file", "inf"},
                                      {"mute", background ? "yes" : "no"}})
        mpv_set_option_string(mpv_, name, value);
    if (mpv_initialize(mpv_) < 0) {
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        throw Error(QStringLiteral("the video engine could not start"));
    }
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&render_, mpv_, params) < 0) {
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        throw Error(QStringLiteral("the video engine could not render"));
    }
    relay_ = new MpvRelay;
    relay_->target = this;
    mpv_render_context_set_update_callback(
        render_, [](void* r) { static_cast<MpvRelay*>(r)->post(&CastVideo::renderUpdate); },
        relay_);
    mpv_set_wakeup_callback(
        mpv_, [](void* r) { static_cast<MpvRelay*>(r)->post(&CastVideo::drainEvents); }, relay_);
    if (!video::loadFile(mpv_, path)) {
        teardown();
        throw Error(QStringLiteral("the video engine could not open ") + path);
    }
    positionTimer_ = new QTimer(this);
    positionTimer_->setInterval(kPositionIntervalMs);
    connect(positionTimer_, &QTimer::timeout, this, &CastVideo::reportPosition);
    positionTimer_->start();
}

CastVideo::~CastVideo() {
    teardown();
}

void CastVideo::teardown() {
    if (relay_) {
        const std::lock_guard lock(relay_->mutex);
        relay_->target = nullptr;
    }
    if (render_) {
        mpv_render_context_set_update_callback(render_, nullptr, nullptr);
        mpv_render_context_free(render_);
    }
    if (mpv_) {
        mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
        mpv_terminate_destroy(mpv_);
    }
    delete relay_;
    render_ = nullptr;
    mpv_ = nullptr;
    relay_ = nullptr;
}

void CastVideo::setSize(QSize size) {
    size_ = size;
}

void CastVideo::renderUpdate() {
    if (!render_ || !(mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME))
        return;
    if (size_.isEmpty())
        return;
    if (picture_.size() != size_)
        picture_ = QImage(size_, QImage::Format_RGBX8888);
    int dims[2] = {size_.width(), size_.height()};
    size_t stride = static_cast<size_t>(picture_.bytesPerLine());
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, dims},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("rgb0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, picture_.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_render(render_, params) < 0)
        return;
    pictureTimeMs_ = msOf(mpv_, "time-pos");
    // The engine leaves the padding byte at 0; the picture's format promises
    // 255 there, and whoever paints it with alpha (the NDI output) reads it.
    for (int y = 0; y < picture_.height(); ++y) {
        uchar* row = picture_.scanLine(y);
        for (int x = 0; x < picture_.width(); ++x)
            row[x * 4 + 3] = 0xFF;
    }
    Q_EMIT pictureChanged();
}

void CastVideo::drainEvents() {
    while (mpv_) {
        mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        if (event->event_id != MPV_EVENT_END_FILE)
            continue;
        const auto* end = static_cast<mpv_event_end_file*>(event->data);
        if (end && end->reason == MPV_END_FILE_REASON_ERROR && !failed_) {
            failed_ = true;
            positionTimer_->stop();
            Q_EMIT failed(kUnsupported);
        }
    }
}

void CastVideo::reportPosition() {
    if (failed_)
        return;
    Q_EMIT positionChanged(positionMs(), durationMs(), playing());
}

void CastVideo::command(std::initializer_list<const char*> args) {
    std::vector<const char*> list(args);
    list.push_back(nullptr);
    mpv_command(mpv_, list.data());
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

qint64 CastVideo::positionMs() const {
    return msOf(mpv_, "time-pos");
}

qint64 CastVideo::durationMs() const {
    return msOf(mpv_, "duration");
}

bool CastVideo::playing() const {
    int paused = 1;
    int ended = 0;
    mpv_get_property(mpv_, "pause", MPV_FORMAT_FLAG, &paused);
    mpv_get_property(mpv_, "eof-reached", MPV_FORMAT_FLAG, &ended);
    return !paused && !ended && !failed_;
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
