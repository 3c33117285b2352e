#pragma once

#include "core/ui/ink.h"

// The two pills of the sections column's sub-header: lines per chunk (a small
// wheel of 1 to 8 and two arrows) and the live placement of chunks.

#include "features/songs/songs_panel_layout.h"

#include <QWidget>
#include <array>
#include <functional>

class QToolButton;

namespace qv::ui {
class Tween;
}

namespace qv::songs_panel {

// The numbers 1 to 8 on a drum that shows the current one; the mouse wheel
// turns it, and a value set from outside glides there in 150 ms.
class LinesWheel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGlideMs = 150;

    LinesWheel(int value, ui::Ink color, std::function<void(int)> onTurn,
               QWidget* parent = nullptr);
    void setValue(int value);
    int value() const { return value_; }
    // The item shown now, as a fractional index while gliding.
    double position() const;
    QSize sizeHint() const override { return {22, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int value_;
    ui::Ink color_;
    std::function<void(int)> onTurn_;
    ui::Tween* glide_;
    double from_ = 0;
    double to_ = 0;
    int wheelRest_ = 0;
};

class LinesPill : public QWidget {
    Q_OBJECT
public:
    LinesPill(int value, const ui::Ink& color, std::function<void(int)> onChange,
              QWidget* parent = nullptr);
    void setValue(int value);
    LinesWheel* wheel() const { return wheel_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

private:
    void step(int delta);

    int value_;
    std::function<void(int)> onChange_;
    LinesWheel* wheel_;
    QToolButton* up_;
    QToolButton* down_;
};

class AlignmentSegment;

class AlignmentPill : public QWidget {
    Q_OBJECT
public:
    AlignmentPill(songs::SongChunkAlignment current, const ui::Ink& color,
                  std::function<void(songs::SongChunkAlignment)> onChange,
                  QWidget* parent = nullptr);
    void setCurrent(songs::SongChunkAlignment current);
    AlignmentSegment* segment(songs::SongChunkAlignment alignment) const;

private:
    std::array<AlignmentSegment*, 4> segments_{};
};

class AlignmentSegment : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 26;
    AlignmentSegment(songs::SongChunkAlignment alignment, ui::Ink color,
                     std::function<void()> onTap, QWidget* parent = nullptr);
    void setCurrent(bool current);
    bool isCurrent() const { return current_; }
    void tap() { onTap_(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    songs::SongChunkAlignment alignment_;
    ui::Ink color_;
    std::function<void()> onTap_;
    bool current_ = false;
};

// The tooltips of the four placements.
QString alignmentTooltip(songs::SongChunkAlignment alignment);
QString linesTooltip(int value);

} // namespace qv::songs_panel
