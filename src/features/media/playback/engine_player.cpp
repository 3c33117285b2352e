#include "features/media/playback/engine_player.h"

#include "base/async/deferred.h"
#include "base/errors.h"
#include "base/time/time_source.h"
#include "features/media/mpv_safety.h"

#include <QMetaObject>
#include <algorithm>
#include <clocale>
#include <cmath>
#include "platform/video/mpv_api.h"
#include <utility>

namespace qv::media {

namespace {

enum PropertyId : quint64 { kTimePos = 1, kDuration, kPause, kEof };

qint64 toMs(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? qint64(std::llround(seconds * 1000)) : 0;
}

// mpv calls these on its own threads: only post to the loop from here.
void onWakeup(void* player) {
    QMetaObject::invokeMethod(static_cast<QObject*>(player), "drainEvents", Qt::QueuedConnection);
}

void onRenderUpdate(void* output) {
    QMetaObject::invokeMethod(static_cast<QObject*>(output), "renderIfDue", Qt::QueuedConnection);
}

} // namespace

struct PendingOpen {
    Deferred<void> opened;
};

EnginePlayer::EnginePlayer(QObject* parent) : QObject(parent) {
    // libmpv refuses to start under any other numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    mpv_ = mpv_create();
    if (!mpv_)
        throw Error(QStringLiteral("the video engine could not be created"));
    applyLockedDownOptions(mpv_);
    for (const auto& [name, value] : {std::pair{"vo", "libmpv"},
                                      {"hwdec", "no"},
                                      {"keep-open", "yes"},
                                      {"ao", "pulse,alsa"},
                                      {"audio-fallback-to-null", "yes"},
                                      {"sw-fast", "yes"},
                                      {"idle", "yes"}})
        mpv_set_option_string(mpv_, name, value);
    if (mpv_initialize(mpv_) < 0) {
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        throw Error(QStringLiteral("the video engine could not start"));
    }
    mpv_observe_property(mpv_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, kEof, "eof-reached", MPV_FORMAT_FLAG);
    mpv_set_wakeup_callback(mpv_, &onWakeup, this);
}

EnginePlayer::~EnginePlayer() {
    // The render context goes before the core, and no callback outlives it.
    output_.reset();
    if (mpv_) {
        mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
        mpv_terminate_destroy(mpv_);
    }
}

EngineVideoOutput* EnginePlayer::createVideoOutput() {
    if (!output_)
        output_ = std::make_unique<EngineVideoOutput>(*this);
    return output_.get();
}

void EnginePlayer::setVolume(int volume) {
    volume_ = std::clamp(volume, 0, 100);
    double value = volume_;
    mpv_set_property(mpv_, "volume", MPV_FORMAT_DOUBLE, &value);
}

void EnginePlayer::setLoop(bool loop) {
    loop_ = loop;
    mpv_set_property_string(mpv_, "loop-file", loop ? "inf" : "no");
}

QCoro::Task<> EnginePlayer::open(QString path) {
    const QString file = checkedVideoFile(path);
    if (opening_)
        std::exchange(opening_, nullptr)
            ->opened.reject(
                std::make_exception_ptr(Error(QStringLiteral("another file was opened"))));
    Deferred<void> opened;
    opening_ = std::make_unique<PendingOpen>();
    opening_->opened = opened;
    loaded_ = false;
    if (loadVideoFile(mpv_, file) < 0) {
        opening_.reset();
        throw Error(QStringLiteral("the video engine could not open ") + path);
    }
    Timer::singleShot(kOpenTimeoutMs, this, [opened]() mutable {
        opened.reject(std::make_exception_ptr(
            TimeoutError(QStringLiteral("the video did not open in time"))));
    });
    co_await opened;
}

void EnginePlayer::setPaused(bool paused) {
    int flag = paused ? 1 : 0;
    mpv_set_property(mpv_, "pause", MPV_FORMAT_FLAG, &flag);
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
    const QByteArray seconds =
        QByteArray::number(double(std::max<qint64>(positionMs, 0)) / 1000.0, 'f', 3);
    const char* command[] = {"seek", seconds.constData(), exact ? "absolute+exact" : "absolute",
                             nullptr};
    mpv_command(mpv_, command);
}

void EnginePlayer::drainEvents() {
    while (mpv_) {
        mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        const bool before = playing();
        switch (event->event_id) {
        case MPV_EVENT_FILE_LOADED:
            loaded_ = true;
            if (opening_)
                std::exchange(opening_, nullptr)->opened.resolve();
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR && opening_)
                std::exchange(opening_, nullptr)
                    ->opened.reject(std::make_exception_ptr(
                        Error(QStringLiteral("the video engine cannot play this file: ") +
                              QString::fromUtf8(mpv_error_string(end->error)))));
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<mpv_event_property*>(event->data);
            handlePropertyChange(event->reply_userdata, property->data, property->format);
            break;
        }
        default:
            break;
        }
        updatePlaying(before);
    }
}

void EnginePlayer::handlePropertyChange(quint64 id, const void* data, int format) {
    if (id == kTimePos || id == kDuration) {
        const qint64 ms = format == MPV_FORMAT_DOUBLE ? toMs(*static_cast<const double*>(data)) : 0;
        qint64& field = id == kTimePos ? positionMs_ : durationMs_;
        if (field == ms)
            return;
        field = ms;
        if (id == kTimePos)
            emit positionChanged(ms);
        else
            emit durationChanged(ms);
        return;
    }
    const bool flag = format == MPV_FORMAT_FLAG && *static_cast<const int*>(data) != 0;
    (id == kPause ? paused_ : atEnd_) = flag;
}

void EnginePlayer::updatePlaying(bool before) {
    if (playing() != before)
        emit playingChanged(playing());
}

EngineVideoOutput::EngineVideoOutput(EnginePlayer& player) {
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&context_, player.handle(), params) < 0)
        throw Error(QStringLiteral("the video output could not be created"));
    mpv_render_context_set_update_callback(context_, &onRenderUpdate, this);
}

EngineVideoOutput::~EngineVideoOutput() {
    if (context_) {
        mpv_render_context_set_update_callback(context_, nullptr, nullptr);
        mpv_render_context_free(context_);
    }
}

void EngineVideoOutput::setTargetSize(QSize size) {
    size_ = size.expandedTo(QSize(16, 9));
}

void EngineVideoOutput::renderIfDue() {
    if (!context_ || !(mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME))
        return;
    if (frame_.size() != size_)
        frame_ = QImage(size_, QImage::Format_RGBX8888);
    int size[2] = {size_.width(), size_.height()};
    char format[] = "rgb0";
    size_t stride = size_t(frame_.bytesPerLine());
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, frame_.bits()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_render(context_, params) < 0)
        return;
    ++frames_;
    emit frameChanged();
}

} // namespace qv::media

#include "moc_engine_player.cpp"
