#pragma once

#include <QWidget>
#include <functional>

namespace qv::ui {

// What the column and row grips share: hover and drag state, movement
// reported along one axis as deltas, and exactly one commit per drag. A drag
// also ends (and commits) when the grip is hidden, loses the mouse, its window
// is deactivated (a modal dialog opening over it), or a move arrives with the
// button no longer held (a release that went elsewhere).
class DragGrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThickness = 8;
    static constexpr int kBarLength = 42;
    static constexpr int kBarThickness = 3;

    bool hovering() const { return hovering_; }
    bool dragging() const { return dragging_; }
    bool active() const { return hovering_ || dragging_; }

    // The bar at rest in the look on screen now.
    static QColor idleColor();
    static QColor activeColor();

protected:
    DragGrip(Qt::Orientation movement, std::function<void(double)> onResize,
             std::function<void()> onCommit, QWidget* parent);

    // The handle bar centred in the grip, across the movement.
    QRectF barRect() const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    double along(const QMouseEvent* event) const;
    void endDrag();

    Qt::Orientation movement_;
    std::function<void(double)> onResize_;
    std::function<void()> onCommit_;
    bool hovering_ = false;
    bool dragging_ = false;
    double last_ = 0;
};

} // namespace qv::ui
