#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QScreen>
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
// letterboxed. A live video (not a background) is shown alone.
class CastWindow : public QWidget {
    Q_OBJECT
public:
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

Q_SIGNALS:
    void videoFailed(const QString& displayId, const QString& message);
    void videoPosition(const QString& displayId, qint64 positionMs, qint64 durationMs,
                       bool playing);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintVideo(QPainter& painter);
    void paintFrame(QPainter& painter);
    // A live video hidden by the broom gives way to the frames.
    bool liveVideoCleared() const;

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
};

} // namespace qv::cast_host
