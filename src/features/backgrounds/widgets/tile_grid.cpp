/*
 * Lays out widgets in equal 16:9 cells and reports the height needed for a given width. Column
 * count and cell size are worked out from the width alone, and both place() and heightForWidth()
 * use them, so the reported height matches the layout. Placement runs again on each resize and
 * each new set of tiles.
 */
#include "features/backgrounds/widgets/tile_grid.h"

#include <algorithm>
#include <cmath>

namespace qv::backgrounds {

TileGrid::TileGrid(int maxCellWidth, int gap, QMargins insets, QWidget* parent)
    : QWidget(parent), maxCellWidth_(maxCellWidth), gap_(gap), insets_(insets) {
    setObjectName(QStringLiteral("tileGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TileGrid::setTiles(std::vector<QWidget*> tiles) {
    // Tiles present in both lists are kept; the rest are deleted later, from the event loop, so
    // one may be replaced from its own handler.
    for (QWidget* old : tiles_)
        if (std::find(tiles.begin(), tiles.end(), old) == tiles.end())
            old->deleteLater();
    tiles_ = std::move(tiles);
    for (QWidget* tile : tiles_) {
        tile->setParent(this);
        // setParent() hides a widget, so each tile has to be shown again.
        tile->show();
    }
    place();
    updateGeometry();
}

int TileGrid::columnsFor(int width) const {
    const int inner = width - insets_.left() - insets_.right();
    if (inner <= 0)
        return 1;
    // With cells of at most 200 and a gap of 10, an inner width of 620 gives 3 columns, and 621
    // gives 4.
    return std::max(1, static_cast<int>(std::ceil(double(inner + gap_) / (maxCellWidth_ + gap_))));
}

QSize TileGrid::cellSizeFor(int width) const {
    const int columns = columnsFor(width);
    const int inner = std::max(1, width - insets_.left() - insets_.right());
    const double cell = std::max(1.0, double(inner - gap_ * (columns - 1)) / columns);
    return {static_cast<int>(cell), static_cast<int>(std::round(cell * 9.0 / 16.0))};
}

int TileGrid::heightForWidth(int width) const {
    if (tiles_.empty())
        return insets_.top() + insets_.bottom();
    const int columns = columnsFor(width);
    // Rounds up, so 7 tiles in 3 columns take 3 rows.
    const int rows = static_cast<int>((tiles_.size() + columns - 1) / columns);
    return insets_.top() + insets_.bottom() + rows * cellSizeFor(width).height() +
           (rows - 1) * gap_;
}

QSize TileGrid::sizeHint() const {
    const int w = std::max(width(), maxCellWidth_ + insets_.left() + insets_.right());
    return {w, heightForWidth(w)};
}

void TileGrid::resizeEvent(QResizeEvent*) {
    place();
}

void TileGrid::place() {
    const int columns = columnsFor(width());
    const QSize cell = cellSizeFor(width());
    // Spreads the pixels lost by cutting cell widths to integers over the gaps: at 621 with 4
    // cells of 147 the step is 158, and the last cell ends exactly at the right inset.
    const double step =
        columns > 1
            ? double(width() - insets_.left() - insets_.right() - cell.width()) / (columns - 1)
            : 0;
    for (size_t i = 0; i < tiles_.size(); ++i) {
        const int col = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        const int x = insets_.left() + static_cast<int>(std::round(col * step));
        const int y = insets_.top() + row * (cell.height() + gap_);
        tiles_[i]->setGeometry(x, y, cell.width(), cell.height());
    }
}

} // namespace qv::backgrounds

#include "moc_tile_grid.cpp"
