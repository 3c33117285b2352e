/*
 * Runs one file in a silent libmpv engine to wait for its first frame, learn its height and save a
 * frame as JPEG. The constructor only starts the making of the engine; drainEvents() takes the
 * made engine over and turns its events into the fields that the waits test. Each wait goes
 * through waitForEngine() first, then polls: drain, test the fields, test the deadline, and sleep
 * for kPollMs so that the event loop runs on.
 */
#include "features/media/mpv_player.h"

#include "base/errors.h"
#include "base/time/time_source.h"
#include "features/media/mpv_safety.h"

#include "platform/video/mpv_api.h"
#include "platform/video/mpv_engine_thread.h"
#include "platform/video/mpv_release.h"
#include "platform/video/mpv_start.h"
#include "platform/video/safe_mpv.h"
#include <QFile>
#include <utility>

namespace qv::media {

namespace {

constexpr int kPollMs = 20;
// drainEvents() knows the screenshot's answer by this number; replies with another number leave
// shotReply_ alone.
constexpr quint64 kScreenshotReply = 7;

} // namespace

MpvPlayer::MpvPlayer(const QString& path) {
    video::EngineRecipe recipe;
    // Checked before anything is started, so a bad path throws with no engine to clean up.
    recipe.file = checkedVideoFile(path);
    // libmpv does not make a core unless LC_NUMERIC is "C", so this has to come before the engine
    // is started.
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
    video::releaseEngine(std::move(engine_));
}

// The call that finds the engine made moves it from starting_ to engine_ and goes on to its
// events. A result without a core sets ended_ and leaves both pointers empty, so later waits give
// up at once.
void MpvPlayer::drainEvents() {
    if (starting_) {
        std::optional<video::MadeEngine> made = starting_->take();
        if (!made)
            return;
        starting_.reset();
        if (!made->core) {
            ended_ = true;
            return;
        }
        // Polled: nobody needs waking.
        engine_ = std::make_unique<video::MpvEngineThread>(made->core, nullptr);
    }
    if (!engine_)
        return;
    // The rest waits for the next poll.
    for (const video::EngineEvent& event : engine_->takeEvents(kEventsPerDrain)) {
        if (event.id == MPV_EVENT_COMMAND_REPLY && event.reply == kScreenshotReply)
            shotReply_ = event.error;
        if (event.id == MPV_EVENT_PLAYBACK_RESTART)
            restarted_ = true;
        if (event.id == MPV_EVENT_END_FILE || event.id == MPV_EVENT_SHUTDOWN)
            ended_ = true;
        // For a property change, reply holds the observed id: 1080 under id 2 goes to height_. A
        // change without an integer value keeps the last number.
        if (event.id == MPV_EVENT_PROPERTY_CHANGE && event.format == MPV_FORMAT_INT64)
            (event.reply == 1 ? width_ : height_) = event.integer;
    }
}

QCoro::Task<bool> MpvPlayer::waitForEngine() {
    // Made while nothing else waited for it before: its making is no part of
    // the waits for a frame.
    const qint64 until = qv::nowMs() + kEngineWaitMs;
    while (true) {
        drainEvents();
        // Tested before the deadline, so an engine that turns up in the last poll still counts.
        if (engine_)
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
        // Playback also restarts for a file of sound alone; the width shows that there is a
        // picture.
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
        // Tested before ended_, so a height already known is returned even after the file has
        // ended.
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
    // A file left from before could otherwise be read as this command's picture.
    QFile::remove(scratchFile);
    // Cleared before sending, as an earlier shot's answer would end the loop below at once.
    shotReply_.reset();
    // A refused command answers at once, with its error.
    engine_->command({"screenshot-to-file", scratchFile.toUtf8(), "video"}, kScreenshotReply);
    while (true) {
        drainEvents();
        if (shotReply_ || qv::nowMs() >= until)
            break;
        co_await qv::delay(kPollMs);
    }
    // No answer in time and a negative code, libmpv's mark for an error, end alike: any file
    // written so far is removed and the result is empty.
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
    if (engine_)
        engine_->command({"set", "pause", "yes"});
}

} // namespace qv::media
