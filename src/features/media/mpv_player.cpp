#include "features/media/mpv_player.h"

#include "base/errors.h"
#include "base/time/time_source.h"
#include "features/media/mpv_safety.h"

#include <QFile>
#include <clocale>
#include "platform/video/mpv_api.h"

namespace qv::media {

namespace {

constexpr int kPollMs = 20;

void setOption(mpv_handle* mpv, const char* name, const char* value) {
    mpv_set_option_string(mpv, name, value);
}

} // namespace

MpvPlayer::MpvPlayer(const QString& path) {
    const QString file = checkedVideoFile(path);
    // libmpv refuses to start under any other numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    mpv_ = mpv_create();
    if (!mpv_)
        throw Error(QStringLiteral("the video engine could not be created"));
    applyLockedDownOptions(mpv_);
    for (const auto& [name, value] : {std::pair{"vo", "null"},
                                      {"ao", "null"},
                                      {"volume", "0"},
                                      {"mute", "yes"},
                                      {"hwdec", "no"},
                                      {"screenshot-format", "jpg"},
                                      {"keep-open", "yes"}})
        setOption(mpv_, name, value);
    if (mpv_initialize(mpv_) < 0) {
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        throw Error(QStringLiteral("the video engine could not start"));
    }
    mpv_observe_property(mpv_, 1, "width", MPV_FORMAT_INT64);
    mpv_observe_property(mpv_, 2, "height", MPV_FORMAT_INT64);
    if (loadVideoFile(mpv_, file) < 0) {
        // A throwing constructor runs no destructor: release the engine here.
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        throw Error(QStringLiteral("the video engine could not open ") + path);
    }
}

MpvPlayer::~MpvPlayer() {
    if (mpv_)
        mpv_terminate_destroy(mpv_);
}

void MpvPlayer::drainEvents() {
    while (true) {
        mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        if (event->event_id == MPV_EVENT_PLAYBACK_RESTART)
            restarted_ = true;
        if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_SHUTDOWN)
            ended_ = true;
        if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
            auto* property = static_cast<mpv_event_property*>(event->data);
            if (property->format == MPV_FORMAT_INT64) {
                const qint64 value = *static_cast<int64_t*>(property->data);
                (event->reply_userdata == 1 ? width_ : height_) = value;
            }
        }
    }
}

QCoro::Task<bool> MpvPlayer::waitForFrame(int timeoutMs) {
    const qint64 until = qv::nowMs() + timeoutMs;
    while (true) {
        drainEvents();
        if (restarted_ && width_ > 0)
            co_return true;
        if (ended_ || qv::nowMs() >= until)
            co_return false;
        co_await qv::delay(kPollMs);
    }
}

QCoro::Task<std::optional<qint64>> MpvPlayer::waitForHeight(int timeoutMs) {
    const qint64 until = qv::nowMs() + timeoutMs;
    while (true) {
        drainEvents();
        if (height_ > 0)
            co_return height_;
        if (ended_ || qv::nowMs() >= until)
            co_return std::nullopt;
        co_await qv::delay(kPollMs);
    }
}

QByteArray MpvPlayer::screenshotJpeg(const QString& scratchFile) {
    QFile::remove(scratchFile);
    const QByteArray file = scratchFile.toUtf8();
    const char* command[] = {"screenshot-to-file", file.constData(), "video", nullptr};
    if (mpv_command(mpv_, command) < 0)
        return {};
    QFile shot(scratchFile);
    QByteArray bytes;
    if (shot.open(QIODevice::ReadOnly))
        bytes = shot.readAll();
    shot.close();
    QFile::remove(scratchFile);
    return bytes;
}

void MpvPlayer::pause() {
    const char* command[] = {"set", "pause", "yes", nullptr};
    mpv_command(mpv_, command);
}

} // namespace qv::media
