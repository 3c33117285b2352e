/*
 * Computes the squares of a two-coloured board as plain data and paints them. The list is made
 * anew from the current size at each paint, so a resize needs no handling of its own.
 */
#include "core/ui/checkerboard_background.h"

#include <QPainter>
#include <cmath>

namespace qv::ui {

std::vector<CheckerCell> checkerboardCells(QSizeF box, double cellSize, QRgb lightColor,
                                           QRgb darkColor) {
    std::vector<CheckerCell> cells;
    // Guards the divisions below; a box with no width or no height gives no squares.
    if (cellSize <= 0 || box.isEmpty())
        return cells;
    // Rounding up covers the remainder: 50 px with 20 px cells gives 3 columns, the last from 40
    // to 60.
    const int columns = int(std::ceil(box.width() / cellSize));
    const int rows = int(std::ceil(box.height() / cellSize));
    cells.reserve(size_t(rows) * size_t(columns));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            // Neighbours differ by one in i + j, so the colours alternate both ways.
            cells.push_back({QRectF(j * cellSize, i * cellSize, cellSize, cellSize),
                             (i + j) % 2 ? darkColor : lightColor});
        }
    }
    return cells;
}

CheckerboardBackground::CheckerboardBackground(double cellSize, QWidget* parent)
    : QWidget(parent), cellSize_(cellSize) {}

void CheckerboardBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (const CheckerCell& cell : checkerboardCells(size(), cellSize_, lightColor_, darkColor_))
        p.fillRect(cell.rect, QColor::fromRgba(cell.color));
}

} // namespace qv::ui

#include "moc_checkerboard_background.cpp"
