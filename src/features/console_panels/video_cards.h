#pragma once

// The console's small video cards: the preview's, which plays the previewed
// file for the operator only, and the go-live panel's live video mirror.
// Each keys its player by the path, keeps its own muted and loop flags and
// binds its transport bar to the player once that is ready.

#include "features/media/playback/engine_player.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace qv::state {
class Container;
}

namespace qv::media {
class MediaVideoPlayer;
class VideoTransportBar;
} // namespace qv::media

namespace qv::console_panels {

// The player in the centred 16:9 box (10 px padding, corners of 8) over its
// transport bar (10 px side padding).
class VideoCard : public QWidget {
    Q_OBJECT
public:
    // Where the transport's actions go besides the local player.
    struct Transport {
        std::function<void(bool)> onLoopChanged;
        std::function<void(bool)> onPlayingChanged;
        std::function<void(qint64 positionMs, bool exact)> onSeek;
        // The file turned out to hold sound alone.
        std::function<void()> onNoPicture;
    };

    VideoCard(QString path, QString key, bool muted, bool loop, QWidget* parent = nullptr,
              Transport transport = {});

    const QString& path() const { return path_; }
    bool muted() const { return muted_; }
    bool loop() const { return loop_; }
    media::MediaVideoPlayer* player() const { return player_; }
    media::VideoTransportBar* transportBar() const { return bar_; }
    // The engine's player once the component reported it.
    media::EnginePlayer* enginePlayer() const { return engine_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setMuted(bool muted);
    void setLoop(bool loop);

private:
    void placePlayer();
    void watchForPicture(media::EnginePlayer* engine);

    QString path_;
    bool muted_;
    bool loop_;
    Transport transport_;
    QWidget* screenArea_;
    media::MediaVideoPlayer* player_;
    media::VideoTransportBar* bar_;
    QPointer<media::EnginePlayer> engine_;
};

// Muted and not looping at first; it never touches the cast windows.
class PreviewVideoCard : public VideoCard {
    Q_OBJECT
public:
    explicit PreviewVideoCard(const QString& path, QWidget* parent = nullptr);
};

// The live video played locally while no cast window shows it: muted here,
// looping as the outputs do. Its repeat, play/pause and seek also steer the
// cast windows, so the outputs stay in step with what the operator does here.
class LiveVideoMirror : public VideoCard {
    Q_OBJECT
public:
    LiveVideoMirror(state::Container& container, const QString& path, QWidget* parent = nullptr);
};

} // namespace qv::console_panels
