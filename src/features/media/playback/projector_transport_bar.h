#pragma once

#include <QWidget>
#include <functional>

namespace qv::media {

class TransportRow;

// The transport controls of the video that plays on the cast windows (or
// the NDI output), driven by the position those report instead of by a
// local player.
class ProjectorTransportBar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        qint64 positionMs = 0;
        qint64 durationMs = 0;
        bool playing = false;
        std::function<void()> onPlayPause{};
        std::function<void(qint64 positionMs, bool exact)> onSeek{};
        bool loop = false;
        std::function<void()> onToggleLoop{};
        bool muted = false;
        std::function<void()> onToggleMute{};
    };

    explicit ProjectorTransportBar(Options options, QWidget* parent = nullptr);

    // A new report of the cast video.
    void setReport(qint64 positionMs, qint64 durationMs, bool playing);
    void setLoop(bool loop);
    void setMuted(bool muted);

    bool dragging() const { return dragging_; }
    TransportRow* row() const { return row_; }

private:
    void redraw();

    Options options_;
    bool dragging_ = false;
    qint64 dragValue_ = 0;
    TransportRow* row_;
};

} // namespace qv::media
