#include "features/media/mpv_player.h"

#include "base/errors.h"
#include "base/time/time_source.h"
#include "features/media/mpv_safety.h"

#include "platform/video/mpv_api.h"
#include "platform/video/mpv_release.h"
#include <QFile>
#include <clocale>
#include <utility>

namespace qv::media {

namespace {

constexpr int kPollMs = 20;
constexpr quint64 kScreenshotReply = 7;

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
        video::releaseEngine(std::exchange(mpv_, nullptr));
        throw Error(QStringLiteral("the video engine could not start"));
    }
    mpv_observe_property(mpv_, 1, "width", MPV_FORMAT_INT64);
    mpv_observe_property(mpv_, 2, "height", MPV_FORMAT_INT64);
    if (loadVideoFile(mpv_, file) < 0) {
        // A throwing constructor runs no destructor: release the engine here.
        video::releaseEngine(std::exchange(mpv_, nullptr));
        throw Error(QStringLiteral("the video engine could not open ") + path);
    }
}

MpvPlayer::~MpvPlayer() {
    video::releaseEngine(std::exchange(mpv_, nullptr));
}

void MpvPlayer::drainEvents() {
    // The rest waits for the next poll.
    for (int handled = 0; handled < kEventsPerDrain; ++handled) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            return;
        if (event->event_id == MPV_EVENT_COMMAND_REPLY && event->reply_userdata == kScreenshotReply)
            shotReply_ = event->error;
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

QCoro::Task<QByteArray> MpvPlayer::screenshotJpeg(QString scratchFile, int timeoutMs) {
    QFile::remove(scratchFile);
    const QByteArray file = scratchFile.toUtf8();
    const char* command[] = {"screenshot-to-file", file.constData(), "video", nullptr};
    shotReply_.reset();
    if (mpv_command_async(mpv_, kScreenshotReply, command) < 0)
        co_return QByteArray();
    const qint64 until = qv::nowMs() + timeoutMs;
    while (true) {
        drainEvents();
        if (shotReply_ || qv::nowMs() >= until)
            break;
        co_await qv::delay(kPollMs);
    }
    if (!shotReply_ || *shotReply_ < 0) {
        QFile::remove(scratchFile);
        co_return QByteArray();
    }
    QFile shot(scratchFile);
    QByteArray bytes;
    if (shot.open(QIODevice::ReadOnly))
        bytes = shot.readAll();
    shot.close();
    QFile::remove(scratchFile);
    co_return bytes;
}

void MpvPlayer::pause() {
    const char* command[] = {"set", "pause", "yes", nullptr};
    mpv_command_async(mpv_, 0, command);
}

} // namespace qv::media
