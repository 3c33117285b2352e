#pragma once

#include <QWidget>
#include <functional>

namespace qv::ui {

// The drag handle between two side-by-side areas. It only reports movement;
// its owner computes and stores the sizes. Every drag ends with exactly one
// commit, also when it is cancelled (hidden or the mouse grab lost), so an
// owner saves once per drag.
class ColumnSplitGrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 8;
    static constexpr int kBarWidth = 3;
    static constexpr int kBarHeight = 42;

    struct Options {
        bool isDark = true;
        std::function<void(double dx)> onResize{};
        std::function<void()> onCommit{};
        // False: a short handle bar; true: a full-height 1 px line with the
        // bar shown only while active.
        bool lineStyle = false;
    };

    explicit ColumnSplitGrip(Options options, QWidget* parent = nullptr);

    bool hovering() const { return hovering_; }
    bool dragging() const { return dragging_; }
    bool active() const { return hovering_ || dragging_; }
    void setDark(bool isDark);

    static QColor idleColor(bool isDark);
    static QColor activeColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void endDrag();

    Options options_;
    bool hovering_ = false;
    bool dragging_ = false;
    double lastX_ = 0;
};

} // namespace qv::ui
