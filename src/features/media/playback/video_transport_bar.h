#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace qv::media {

class EnginePlayer;
class TransportRow;

// The transport controls of a local player. It never sets the player's
// volume or repeat mode itself: the host changes its own muted and loop
// values and passes them to the player component.
class VideoTransportBar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        EnginePlayer* player = nullptr;
        bool muted = true;
        std::function<void(bool)> onMutedChanged{};
        bool loop = false;
        std::function<void(bool)> onLoopChanged{};
        std::function<void(bool)> onPlayingChanged{};
        std::function<void(qint64 positionMs, bool exact)> onSeek{};
    };

    explicit VideoTransportBar(Options options, QWidget* parent = nullptr);

    // Binds to another player (none: the shown values stay as they were).
    void setPlayer(EnginePlayer* player);
    void setMuted(bool muted);
    void setLoop(bool loop);

    qint64 position() const { return position_; }
    qint64 duration() const { return duration_; }
    bool playing() const { return playing_; }
    bool dragging() const { return dragging_; }
    TransportRow* row() const { return row_; }

private:
    void bind();
    void redraw();
    void playPause();
    void dragStep(qint64 value);
    void dragEnd(qint64 value);

    Options options_;
    QPointer<EnginePlayer> player_;
    QList<QMetaObject::Connection> subscriptions_;
    qint64 position_ = 0;
    qint64 duration_ = 0;
    bool playing_ = false;
    bool dragging_ = false;
    qint64 dragValue_ = 0;
    TransportRow* row_;
};

} // namespace qv::media
