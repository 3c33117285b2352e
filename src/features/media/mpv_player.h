#pragma once

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv::video {
class MpvEngineThread;
class PendingEngine;
} // namespace qv::video

namespace qv::media {

// One muted, windowless libmpv player for one file. The engine is made on a
// thread of its own, its commands are sent and its events taken on an engine
// thread, and the UI loop handles them between short waits, a few at a time,
// so nothing waits for the engine's threads; it ends on a thread of its own.
class MpvPlayer {
public:
    // Throws ArgumentError when the path is not an existing regular file; an
    // engine that cannot be made finds no frame.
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
    // The longest wait for the engine to be made.
    static constexpr int kEngineWaitMs = 15000;

private:
    // False when it could not be made (in time).
    QCoro::Task<bool> waitForEngine();
    void drainEvents();

    // Until the engine is made.
    std::unique_ptr<video::PendingEngine> starting_;
    std::unique_ptr<video::MpvEngineThread> engine_;
    // The screenshot command's answer: none yet, or its result code.
    std::optional<int> shotReply_;
    bool restarted_ = false;
    bool ended_ = false;
    qint64 height_ = 0;
    qint64 width_ = 0;
};

} // namespace qv::media
