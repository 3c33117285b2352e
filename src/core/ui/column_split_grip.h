#pragma once

#include "core/ui/drag_grip.h"

namespace qv::ui {

// The drag handle between two side-by-side areas. It only reports movement;
// its owner computes and stores the sizes. Every drag ends with exactly one
// commit, also when it is cancelled, so an owner saves once per drag.
class ColumnSplitGrip : public DragGrip {
    Q_OBJECT
public:
    static constexpr int kWidth = kThickness;
    static constexpr int kBarWidth = kBarThickness;
    static constexpr int kBarHeight = kBarLength;

    struct Options {
        std::function<void(double dx)> onResize{};
        std::function<void()> onCommit{};
        // False: a short handle bar; true: a full-height 1 px line with the
        // bar shown only while active.
        bool lineStyle = false;
    };

    explicit ColumnSplitGrip(Options options, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool lineStyle_;
};

// The drag handle between an upper and a lower area: the column grip turned
// on its side, without the line style.
class HorizontalResizeGrip : public DragGrip {
    Q_OBJECT
public:
    struct Options {
        std::function<void(double dy)> onResize{};
        std::function<void()> onCommit{};
    };

    explicit HorizontalResizeGrip(Options options, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv::ui
