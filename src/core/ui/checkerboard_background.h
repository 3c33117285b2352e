#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <vector>

namespace qv::ui {

struct CheckerCell {
    QRectF rect;
    QRgb color;
};

// Squares of the board for a box: ceil(w / cell) by ceil(h / cell), the
// top-left one light; the last row and column may reach past the box.
std::vector<CheckerCell> checkerboardCells(QSizeF box, double cellSize, QRgb lightColor,
                                           QRgb darkColor);

// The grey board that marks transparency behind thumbnails and swatches.
class CheckerboardBackground : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kLightColor = 0xFFE8E8E8;
    static constexpr QRgb kDarkColor = 0xFFC4C4C4;

    explicit CheckerboardBackground(double cellSize, QWidget* parent = nullptr);

    double cellSize() const { return cellSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cellSize_;
    QRgb lightColor_ = kLightColor;
    QRgb darkColor_ = kDarkColor;
};

} // namespace qv::ui
