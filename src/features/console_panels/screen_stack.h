#pragma once

#include <QWidget>

namespace qv::console_panels {

// The screen area of the preview and go-live panels: a child filling it and,
// while the transparent background is chosen, the checkerboard under it in
// the screen's own rounded 16:9 frame, so the transparency shows.
class ScreenStack : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCheckerCell = 12;

    explicit ScreenStack(QWidget* child, QWidget* parent = nullptr);

    void setCheckerboard(bool on);
    bool checkerboard() const { return checkerboard_; }
    QWidget* child() const { return child_; }
    // Where the checkerboard lies.
    QRectF boardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* child_;
    bool checkerboard_ = false;
};

} // namespace qv::console_panels
