#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

#include "platform/video/mpv_wakeup.h"

struct mpv_handle;
class QTimer;

namespace qv::video {
struct EngineEvent;
class MpvEngineThread;
class MpvRenderThread;
class PendingEngine;
} // namespace qv::video

namespace qv::cast_host {

// One video under a cast window: libmpv decoding into a software picture of
// the window's size (letterboxed by the engine) on a render thread, its
// commands sent and its events taken on an engine thread and handled on the
// UI loop a few at a time, the position reported every 250 ms while it plays.
// Nothing here waits for the engine's threads: it is made on a thread of its
// own (commands given meanwhile wait for it), its state is what it last
// reported, and it ends on a thread of its own.
class CastVideo : public QObject {
    Q_OBJECT
public:
    static constexpr int kPositionIntervalMs = 250;
    // Events handled per turn of the event loop; the rest wait for the next.
    static constexpr int kEventsPerTurn = 16;
    // How long an output keeps what it showed at most while a video's first
    // picture is not in. On a loaded machine the first picture came after
    // more than two seconds. A file with sound alone ends the wait as soon as
    // the engine has read it (`noPicture`).
    static constexpr int kFirstPictureWaitMs = 15'000;

    // Throws ArgumentError when the path is not an existing regular file; an
    // engine that cannot start or open it fails later (`failed`). Every video
    // loops until setLoop(false); a background video is silent.
    CastVideo(const QString& path, bool background, QSize size, QObject* parent = nullptr);
    ~CastVideo() override;
    CastVideo(const CastVideo&) = delete;
    CastVideo& operator=(const CastVideo&) = delete;

    bool background() const { return background_; }
    // The latest picture (null before the first one) and the position of the
    // video it shows, in ms.
    const QImage& picture() const { return picture_; }
    // The same picture in the format of a window's backing store (RGB32).
    const QImage& screenPicture() const { return screenPicture_; }
    qint64 pictureTimeMs() const { return pictureTimeMs_; }
    void setSize(QSize size);
    bool hasFailed() const { return failed_; }
    // The file is open and has no picture to show (sound alone): none will come.
    bool hasNoPicture() const { return noPicture_; }

    void play();
    void pause();
    void setLoop(bool loop);
    void seek(qint64 positionMs, bool exact);
    void setMuted(bool muted);

    // As the engine last reported them.
    qint64 positionMs() const { return positionMs_; }
    qint64 durationMs() const { return durationMs_; }
    bool playing() const { return !paused_ && !ended_ && !failed_; }
    // None until the engine is made.
    mpv_handle* handle() const;

Q_SIGNALS:
    void pictureChanged();
    // The file could not be played (or stopped with an error).
    void failed(const QString& message);
    // The file turned out to hold sound alone (hasNoPicture).
    void noPicture();
    void positionChanged(qint64 positionMs, qint64 durationMs, bool playing);

private:
    void teardown();
    void engineMade();
    void takePicture();
    void drainEvents();
    // False once the video is gone (a receiver of `failed` released it).
    bool handleEvent(const video::EngineEvent& event);
    void reportPosition();
    void command(std::initializer_list<const char*> args);
    void send(const std::vector<QByteArray>& args);
    // Tells of a failure; false once the video is gone.
    bool fail();
    // Tells once the open file shows to have no video track; false once the
    // video is gone.
    bool checkForPicture();

    // Until the engine is made.
    std::unique_ptr<video::PendingEngine> starting_;
    std::vector<std::vector<QByteArray>> waitingCommands_;
    std::unique_ptr<video::MpvEngineThread> engine_;
    video::MpvWakeup eventsWakeup_{this, [this] { drainEvents(); }};
    video::MpvWakeup pictureWakeup_{this, [this] { takePicture(); }};
    std::unique_ptr<video::MpvRenderThread> renderer_;
    int picturesTaken_ = 0;
    QTimer* positionTimer_ = nullptr;
    QImage picture_;
    QImage screenPicture_;
    qint64 pictureTimeMs_ = 0;
    qint64 positionMs_ = 0;
    qint64 durationMs_ = 0;
    QSize size_;
    bool background_ = false;
    bool failed_ = false;
    // The engine starts playing unless told otherwise.
    bool paused_ = false;
    bool ended_ = false;
    bool fileLoaded_ = false;
    // The engine's video track: "auto" until the file is read, then its id
    // or "no".
    QByteArray videoTrack_;
    bool noPicture_ = false;
};

// The size of the pictures of a shared video: the capture's. Each output
// scales them to its own screen.
inline constexpr QSize kSharedVideoSize{1920, 1080};

// The one engine that plays a file for every output that shows it: the cast
// windows and the NDI output take the same picture at the same moment. Two
// engines started apart stay apart for as long as they play (the cast
// windows start theirs up to half a second and more after NDI), so a file
// plays once, for as long as anyone holds it. UI thread only. Throws as the
// constructor does.
std::shared_ptr<CastVideo> sharedCastVideo(const QString& path, bool background);

} // namespace qv::cast_host
