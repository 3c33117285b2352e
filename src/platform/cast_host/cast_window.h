#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QScreen>
#include <QTimer>
#include <memory>

namespace qv::cast_host {

class CastVideo;

// What covers a playing video: nothing, white or black; or, for the broom
// (clear), the pushed frames, which then show the background alone in place
// of a live video (a background video is the background and stays).
enum class Blackout { live, white, black, clear };

// The largest rectangle of the content's aspect ratio centred in the box.
QRect letterbox(QSize content, QRect box);

// One frameless full-screen output window on one display: black, the video
// (with its dim layer and blackout cover) and over it the latest pushed frame,
// letterboxed. A live video (not a background) is shown alone; one of sound
// alone has nothing to show, and the frames take its place as under the broom.
// While what it shows changes, the picture it showed last stands until the new
// one is ready: a video that starts, until its first picture (and, for a
// background video, the frame to show over it); a video that stops or a
// cover that changes what the frames show, until the next frame; for at most
// kHoldMs for a frame, CastVideo::kFirstPictureWaitMs for a picture.
class CastWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHoldMs = 2000;

    CastWindow(QString displayId, QScreen* screen);
    ~CastWindow() override;

    const QString& displayId() const { return displayId_; }
    QScreen* targetScreen() const { return screen_; }
    // Shows the window full screen on its display; true when it shows there.
    bool showOnScreen();

    // Keeps the shared buffer (no copy) and paints it at once. The caller checked
    // that it holds width × height × 4 bytes.
    void pushFrame(QByteArray rgba, int width, int height);

    // Replaces any video; throws Error when the file cannot be played.
    void startVideo(const QString& path, bool background, int dimPct);
    void stopVideo();
    CastVideo* video() const { return video_.get(); }
    // The position of the video picture painted last, in ms (none painted: -1).
    qint64 paintedVideoTimeMs() const { return paintedVideoTimeMs_; }
    void setBlackout(Blackout blackout);

    // The buffer of the latest pushed frame (shared with the sender).
    const QByteArray& frame() const { return frame_; }
    // True while the picture from before a change stands.
    bool holding() const { return !held_.isNull(); }

Q_SIGNALS:
    void videoFailed(const QString& displayId, const QString& message);
    // The live video at `path` has no picture: the window needs the frames.
    void videoNoPicture(const QString& displayId, const QString& path);
    void videoPosition(const QString& displayId, qint64 positionMs, qint64 durationMs,
                       bool playing);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintScreen(QPainter& painter);
    void paintVideo(QPainter& painter);
    void paintFrame(QPainter& painter);
    // A live video hidden by the broom, or of sound alone, gives way to the
    // frames.
    bool framesInPlaceOfVideo() const;
    void videoHasNoPicture(const QString& path);
    void dropVideo();
    // Keeps what shows now until the new screen is ready.
    void hold(bool untilPicture, bool untilFrame);
    void releaseWhenReady();
    void release();

    QString displayId_;
    QPointer<QScreen> screen_;
    QByteArray frame_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    // Shared with every other output that plays the same file.
    std::shared_ptr<CastVideo> video_;
    qint64 paintedVideoTimeMs_ = -1;
    int dimPct_ = 0;
    Blackout blackout_ = Blackout::live;
    // A frame came since the live video started (or its cover last changed).
    bool freshFrame_ = false;
    QImage held_;
    bool awaitPicture_ = false;
    bool awaitFrame_ = false;
    QTimer holdLimit_;
};

} // namespace qv::cast_host
