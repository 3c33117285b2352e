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

struct mpv_handle;
struct mpv_render_context;

namespace qv::media {

class EngineVideoOutput;
struct PendingOpen;

class EnginePlayer : public QObject {
    Q_OBJECT
public:
    // The longest wait for a file to open.
    static constexpr int kOpenTimeoutMs = 15000;

    // Throws Error when the engine cannot be created.
    explicit EnginePlayer(QObject* parent = nullptr);
    ~EnginePlayer() override;

    // Creates the video output that draws the player's picture (once).
    EngineVideoOutput* createVideoOutput();
    EngineVideoOutput* videoOutput() const { return output_.get(); }

    // 0 .. 100.
    void setVolume(int volume);
    // Repeats the one file when true, plays it once when false.
    void setLoop(bool loop);
    // Opens an existing regular file and starts playing; completes once it is
    // open. Throws ArgumentError for anything else, Error when the engine
    // cannot open it.
    QCoro::Task<> open(QString path);
    void playOrPause();
    void play();
    void pause();
    void seek(qint64 positionMs, bool exact = true);

    qint64 positionMs() const { return positionMs_; }
    qint64 durationMs() const { return durationMs_; }
    bool playing() const { return loaded_ && !paused_ && !atEnd_; }
    int volume() const { return volume_; }
    bool loop() const { return loop_; }
    mpv_handle* handle() const { return mpv_; }

signals:
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void playingChanged(bool playing);

private:
    // Posted from the engine's threads.
    Q_INVOKABLE void drainEvents();
    void handlePropertyChange(quint64 id, const void* data, int format);
    void updatePlaying(bool before);
    void setPaused(bool paused);

    mpv_handle* mpv_ = nullptr;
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
};

// Draws the player's picture with libmpv's software renderer into an image
// of the size asked for (letterboxed by the engine on black).
class EngineVideoOutput : public QObject {
    Q_OBJECT
public:
    explicit EngineVideoOutput(EnginePlayer& player);
    ~EngineVideoOutput() override;

    void setTargetSize(QSize size);
    QSize targetSize() const { return size_; }
    const QImage& frame() const { return frame_; }
    int framesRendered() const { return frames_; }

signals:
    void frameChanged();

private:
    Q_INVOKABLE void renderIfDue();

    mpv_render_context* context_ = nullptr;
    QSize size_{640, 360};
    QImage frame_;
    int frames_ = 0;
};

} // namespace qv::media
