#include "features/media/mpv_player.h"

#include "base/errors.h"
#include "base/time/time_source.h"
#include "features/media/mpv_safety.h"

#include "platform/video/mpv_api.h"
#include "platform/video/mpv_release.h"
#include "platform/video/mpv_start.h"
#include "platform/video/safe_mpv.h"
#include <QFile>
#include <utility>

namespace qv::media {

namespace {

constexpr int kPollMs = 20;
constexpr quint64 kScreenshotReply = 7;

} // namespace

MpvPlayer::MpvPlayer(const QString& path) {
    video::EngineRecipe recipe;
    recipe.file = checkedVideoFile(path);
    video::useNumericCLocale();
    recipe.options = {{"vo", "null"},      {"ao", "null"},  {"volume", "0"},
                      {"mute", "yes"},     {"hwdec", "no"}, {"screenshot-format", "jpg"},
                      {"keep-open", "yes"}};
    // Ids 1 and 2.
    recipe.observed = {{"width", MPV_FORMAT_INT64}, {"height", MPV_FORMAT_INT64}};
    starting_ = std::make_unique<video::PendingEngine>(std::move(recipe));
}

MpvPlayer::~MpvPlayer() {
    // One still being made ends once made.
    starting_.reset();
    video::releaseEngine(std::exchange(mpv_, nullptr));
}

void MpvPlayer::drainEvents() {
    if (starting_) {
        std::optional<video::MadeEngine> made = starting_->take();
        if (!made)
            return;
        starting_.reset();
        mpv_ = made->core;
        if (!mpv_) {
            ended_ = true;
            return;
        }
    }
    if (!mpv_)
        return;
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

QCoro::Task<bool> MpvPlayer::waitForEngine() {
    // Made while nothing else waited for it before: its making is no part of
    // the waits for a frame.
    const qint64 until = qv::nowMs() + kEngineWaitMs;
    while (true) {
        drainEvents();
        if (mpv_)
            co_return true;
        if (ended_ || qv::nowMs() >= until)
            co_return false;
        co_await qv::delay(kPollMs);
    }
}

QCoro::Task<bool> MpvPlayer::waitForFrame(int timeoutMs) {
    if (!co_await waitForEngine())
        co_return false;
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
    if (!co_await waitForEngine())
        co_return std::nullopt;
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
    if (!co_await waitForEngine())
        co_return QByteArray();
    const qint64 until = qv::nowMs() + timeoutMs;
    QFile::remove(scratchFile);
    const QByteArray file = scratchFile.toUtf8();
    const char* command[] = {"screenshot-to-file", file.constData(), "video", nullptr};
    shotReply_.reset();
    if (mpv_command_async(mpv_, kScreenshotReply, command) < 0)
        co_return QByteArray();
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
    if (!mpv_)
        return;
    const char* command[] = {"set", "pause", "yes", nullptr};
    mpv_command_async(mpv_, 0, command);
}

} // namespace qv::media
