#pragma once

#include <QMargins>
#include <QWidget>
#include <vector>

namespace qv::backgrounds {

// Tiles in rows: as many columns as fit cells of at most maxCellWidth, all
// cells as wide as the width allows, 16:9, gap apart both ways.
class TileGrid : public QWidget {
    Q_OBJECT
public:
    TileGrid(int maxCellWidth, int gap, QMargins insets, QWidget* parent = nullptr);

    // Takes the tiles (reparented) in order, dropping the previous ones.
    void setTiles(std::vector<QWidget*> tiles);
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    int columnsFor(int width) const;
    QSize cellSizeFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    int maxCellWidth_;
    int gap_;
    QMargins insets_;
    std::vector<QWidget*> tiles_;
};

} // namespace qv::backgrounds
