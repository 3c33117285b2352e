#pragma once

#include <QWidget>

namespace qv::ui {

class Tween;

// One dot of the loader at controller value v (0..1).
struct DotFrame {
    double lift;  // upward offset in logical pixels
    double alpha; // 0.5..1
};
DotFrame bouncingDot(double v, int index, double bounceHeight);

// The three-dot waiting indicator, in the theme's primary colour.
class BouncingDotsLoader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 1200;

    explicit BouncingDotsLoader(double dotSize = 12, double bounceHeight = 8,
                                QWidget* parent = nullptr);

    double controllerValue() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double dotSize_;
    double bounceHeight_;
    Tween* controller_;
};

} // namespace qv::ui
