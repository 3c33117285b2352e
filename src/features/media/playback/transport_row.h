#pragma once

// The row both transport bars draw: play or pause, position, seek slider,
// duration, mute, repeat.

#include <QColor>
#include <QWidget>
#include <functional>

namespace qv::ui {
class IconTapButton;
class StyledLabel;
} // namespace qv::ui

namespace qv::media {

// A thin accent-coloured slider over milliseconds. A press, each move and
// the release report the value under the pointer while it can be dragged.
class SeekSlider : public QWidget {
    Q_OBJECT
public:
    SeekSlider(QColor track, QWidget* parent = nullptr);

    // A maximum of 0 shows an empty slider that cannot be dragged.
    void setRange(qint64 maximum);
    void setValue(qint64 value);
    void setDraggable(bool draggable);
    qint64 maximum() const { return maximum_; }
    qint64 value() const { return value_; }
    bool draggable() const { return draggable_ && maximum_ > 0; }
    // What a drag does, for tests and the mouse alike.
    void dragTo(qint64 value);
    void endDrag();

    std::function<void(qint64)> onDragStep;
    std::function<void(qint64)> onDragEnd;

    QSize sizeHint() const override { return {120, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qint64 valueAt(double x) const;

    QColor track_;
    qint64 maximum_ = 0;
    qint64 value_ = 0;
    bool draggable_ = false;
    bool dragging_ = false;
};

class TransportRow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPlayIcon =
        QStringLiteral("assets/images/icons/mingcute--play-fill.svg");
    static inline const QString kPauseIcon =
        QStringLiteral("assets/images/icons/mingcute--pause-fill.svg");
    static inline const QString kVolumeIcon =
        QStringLiteral("assets/images/icons/mingcute--volume-fill.svg");
    static inline const QString kMutedIcon =
        QStringLiteral("assets/images/icons/mingcute--volume-off-fill.svg");
    static inline const QString kRepeatIcon =
        QStringLiteral("assets/images/icons/mingcute--repeat-fill.svg");

    struct Actions {
        std::function<void()> onPlayPause;
        std::function<void(qint64)> onDragStep;
        std::function<void(qint64)> onDragEnd;
        std::function<void()> onMute;
        std::function<void()> onRepeat;
    };

    explicit TransportRow(Actions actions, QWidget* parent = nullptr);

    void setPlaying(bool playing, bool enabled);
    // Times in ms; the slider's range is the duration, or empty without one.
    void setTimes(qint64 shownMs, qint64 durationMs, bool draggable);
    void setMuted(bool muted);
    void setLoop(bool loop);

    ui::IconTapButton* playButton() const { return play_; }
    ui::IconTapButton* muteButton() const { return mute_; }
    ui::IconTapButton* repeatButton() const { return repeat_; }
    SeekSlider* slider() const { return slider_; }
    QString positionText() const;
    QString durationText() const;

private:
    bool loop_ = false;
    Actions actions_;
    ui::IconTapButton* play_;
    ui::StyledLabel* position_;
    SeekSlider* slider_;
    ui::StyledLabel* duration_;
    ui::IconTapButton* mute_;
    ui::IconTapButton* repeat_;
};

} // namespace qv::media
