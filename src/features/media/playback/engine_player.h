#pragma once

// One libmpv player for the console's video cards: the engine's player that
// the player component hands to its host and the transport bars control.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/video/mpv_wakeup.h"

struct mpv_handle;
struct mpv_render_context;

namespace qv::video {
struct EngineEvent;
class MpvEngineThread;
class MpvRenderThread;
class PendingEngine;
} // namespace qv::video

namespace qv::media {

class EngineVideoOutput;
struct PendingOpen;

class EnginePlayer : public QObject {
    Q_OBJECT
public:
    // The longest wait for a file to open.
    static constexpr int kOpenTimeoutMs = 15000;
    // Events handled per turn of the event loop; the rest wait for the next
    // turn, after what else waits (clicks, paints, timers).
    static constexpr int kEventsPerTurn = 16;

    // The engine is made on a thread of its own; what is asked of the player
    // meanwhile waits for it, and an engine that cannot be made fails open().
    explicit EnginePlayer(QObject* parent = nullptr);
    ~EnginePlayer() override;

    // Creates the video output that draws the player's picture (once); it
    // draws from when the engine is made.
    EngineVideoOutput* createVideoOutput();
    EngineVideoOutput* videoOutput() const { return output_.get(); }

    // 0 .. 100.
    void setVolume(int volume);
    // Repeats the one file when true, plays it once when false.
    void setLoop(bool loop);
    // Opens an existing regular file and starts playing; completes once it is
    // open, on a turn of the event loop of its own (so its waiter may release
    // the player). Throws ArgumentError for anything else, Error when the
    // engine cannot be made or cannot open it.
    QCoro::Task<> open(QString path);
    void playOrPause();
    void play();
    void pause();
    void seek(qint64 positionMs, bool exact = true);

    qint64 positionMs() const { return positionMs_; }
    qint64 durationMs() const { return durationMs_; }
    bool playing() const { return loaded_ && !paused_ && !atEnd_; }
    // Played to its end and kept open there: play() starts it again from 0.
    bool atEnd() const { return atEnd_; }
    int volume() const { return volume_; }
    bool loop() const { return loop_; }
    // None until the engine is made.
    mpv_handle* handle() const;
    // Events of the engine handled so far.
    int eventsHandled() const { return eventsHandled_; }
    // The open file has no picture to show (sound alone): none will come.
    bool hasNoPicture() const { return noPicture_; }

signals:
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void playingChanged(bool playing);
    // The open file turned out to hold sound alone (hasNoPicture).
    void noPicture();

private:
    void engineMade();
    void sendLoad();
    void drainEvents();
    // False once the player is gone (a signal's receiver released it).
    bool handleEvent(const video::EngineEvent& event);
    bool handlePropertyChange(const video::EngineEvent& event);
    void settleOpen(std::exception_ptr error);
    void setPaused(bool paused);
    // Tells once the open file shows to have no video track; false once the
    // player is gone.
    bool checkForPicture();

    // Until the engine is made; then what it could not be made for, if so.
    std::unique_ptr<video::PendingEngine> starting_;
    std::optional<QString> startError_;
    // Made with the engine, until the video output takes it.
    mpv_render_context* render_ = nullptr;
    // Sends the commands and takes the events, off the loop.
    std::unique_ptr<video::MpvEngineThread> engine_;
    video::MpvWakeup wakeup_{this, [this] { drainEvents(); }};
    quint64 loadReply_ = 0;
    // The file to open once the engine is made.
    QString fileToLoad_;
    // A play or pause asked for before the engine was made.
    std::optional<bool> pausedToSet_;
    int eventsHandled_ = 0;
    std::unique_ptr<EngineVideoOutput> output_;
    // The open under way; its answer resumes open().
    std::unique_ptr<PendingOpen> opening_;
    qint64 positionMs_ = 0;
    qint64 durationMs_ = 0;
    bool loaded_ = false;
    bool paused_ = false;
    bool atEnd_ = false;
    int volume_ = 100;
    bool loop_ = false;
    // The engine's video track: "auto" until the file is read, then its id
    // or "no".
    QByteArray videoTrack_;
    bool noPicture_ = false;
};

// Draws the player's picture with libmpv's software renderer into an image
// of the size asked for (letterboxed by the engine on black), on a render
// thread: the loop only takes the finished picture.
class EngineVideoOutput : public QObject {
    Q_OBJECT
public:
    EngineVideoOutput();
    ~EngineVideoOutput() override;

    // Draws with the player's render context from now on (once).
    void attach(mpv_render_context* context);
    void setTargetSize(QSize size);
    QSize targetSize() const { return size_; }
    const QImage& frame() const { return frame_; }
    int framesRendered() const { return frames_; }
    // Hands the render thread and its context over to be ended with the
    // engine; the output draws nothing more.
    std::unique_ptr<video::MpvRenderThread> release();

signals:
    void frameChanged();

private:
    void takeFrame();

    video::MpvWakeup wakeup_{this, [this] { takeFrame(); }};
    std::unique_ptr<video::MpvRenderThread> renderer_;
    QSize size_{640, 360};
    QImage frame_;
    int frames_ = 0;
};

} // namespace qv::media
