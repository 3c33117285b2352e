#pragma once

#include "core/ui/ink.h"

// The pieces of the detections panel's header: the confidence slider over
// its gradient, the detection-call counter and the Sermon/Songs switch.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace qv {
class Timer;
}
namespace qv::ui {
class QuorvantisTooltip;
class StyledLabel;
} // namespace qv::ui

namespace qv::transcription_panels {

// The slider's steps: 0.2 to 0.7 in tenths.
inline constexpr int kThresholdMinTenths = 2;
inline constexpr int kThresholdMaxTenths = 7;
// The step nearest to a threshold, within the slider's range.
int thresholdTenths(double threshold);

// A slider over the red-amber-green gradient of confidence, in steps of 0.1
// from 0.2 to 0.7. The whole track is the gradient; the thumb is white.
class ConfidenceSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTrackHeight = 8;
    static constexpr double kThumbRadius = 8;

    ConfidenceSlider(double value, std::function<void(double)> onChanged,
                     QWidget* parent = nullptr);

    double value() const { return double(tenths_) / 10.0; }
    void setValue(double value);
    // The value a press at x (widget coordinates) chooses.
    double valueAt(double x) const;

    // 160 where the sub-header has room for it beside the counter; five
    // steps want at least about 20 px each, and where even the counter
    // beside the threshold does not fit, it moves to a line of its own (the
    // panel's sub-header wraps).
    QSize sizeHint() const override { return {kWidth, 24}; }
    QSize minimumSizeHint() const override { return {kLeastWidth, 24}; }
    static constexpr int kWidth = 160;
    static constexpr int kLeastWidth = 100;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF trackRect() const;
    void pick(int tenths);

    int tenths_;
    std::function<void(double)> onChanged_;
    bool dragging_ = false;
};

// "Calls: N · 12s ago", refreshed every second while listening.
class CallCounter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;

    explicit CallCounter(ui::Ink color, QWidget* parent = nullptr);
    ~CallCounter() override;

    void setValues(int count, std::optional<QDateTime> lastCall, bool isListening);
    QString text() const;
    bool ticking() const;

private:
    void redraw();

    int count_ = 0;
    std::optional<QDateTime> lastCall_;
    ui::StyledLabel* label_;
    std::unique_ptr<Timer> ticker_;
};

// One half of the Sermon/Songs switch.
class PillSegment : public QWidget {
    Q_OBJECT
public:
    PillSegment(QString label, bool selected, QString tooltip, std::function<void()> onTap,
                QWidget* parent = nullptr);

    bool selected() const { return selected_; }
    QString label() const { return label_; }
    void tap();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString label_;
    bool selected_;
    std::function<void()> onTap_;
};

// Sermon (scripture detection) or Songs (song detection). Tapping the side
// not chosen toggles the mode.
class SermonSongsPill : public QWidget {
    Q_OBJECT
public:
    SermonSongsPill(bool songMode, std::function<void()> onToggle, QWidget* parent = nullptr);

    PillSegment* sermon() const { return sermon_; }
    PillSegment* songs() const { return songs_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PillSegment* sermon_;
    PillSegment* songs_;
};

} // namespace qv::transcription_panels
