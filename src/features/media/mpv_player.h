#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

struct mpv_handle;

namespace qv::media {

// One muted, windowless libmpv player for one file. Events are drained on the
// UI loop between short waits, a few at a time, and commands are queued, so
// nothing waits for the engine's threads; the engine ends on a thread of its
// own.
class MpvPlayer {
public:
    // Throws Error when the engine cannot be created or the path is not an
    // existing regular file.
    explicit MpvPlayer(const QString& path);
    ~MpvPlayer();
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    // Waits up to timeoutMs for the first decoded frame; false when none came.
    QCoro::Task<bool> waitForFrame(int timeoutMs);
    // Waits up to timeoutMs for a frame height above 0.
    QCoro::Task<std::optional<qint64>> waitForHeight(int timeoutMs);
    // The current frame as JPEG bytes (empty when there is none or the engine
    // did not write it within timeoutMs).
    QCoro::Task<QByteArray> screenshotJpeg(QString scratchFile, int timeoutMs);
    void pause();

    // Events handled per drain.
    static constexpr int kEventsPerDrain = 16;

private:
    void drainEvents();

    mpv_handle* mpv_ = nullptr;
    // The screenshot command's answer: none yet, or its result code.
    std::optional<int> shotReply_;
    bool restarted_ = false;
    bool ended_ = false;
    qint64 height_ = 0;
    qint64 width_ = 0;
};

} // namespace qv::media
