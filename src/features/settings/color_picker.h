#pragma once

// The colour picker (hex field, palette, hue ring and saturation/value square)
// and the shadow picker (size slider and palette). Both report every pick at
// once, while they are still open.

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>

class QSlider;
class QLabel;

namespace qv::ui {
class QuorvantisInput;
}

namespace qv::settings {

using ColorCallback = std::function<void(std::uint32_t argb)>;

// One palette colour; a tap picks it.
class GridSwatch : public QWidget {
    Q_OBJECT
public:
    GridSwatch(std::uint32_t color, bool selected, std::function<void()> onTap,
               QWidget* parent = nullptr);
    std::uint32_t color() const { return color_; }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::uint32_t color_;
    bool selected_;
    std::function<void()> onTap_;
};

// The 8 by 4 palette; a swatch is marked when its ARGB value equals selected.
class PaletteGrid : public QWidget {
    Q_OBJECT
public:
    PaletteGrid(std::uint32_t selected, ColorCallback onPick, QWidget* parent = nullptr);
    void setSelected(std::uint32_t selected);
    QList<GridSwatch*> swatches() const;

private:
    void rebuild();
    std::uint32_t selected_;
    ColorCallback onPick_;
};

// A ring of hues; dragging on it picks the hue at the pointer.
class HueRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 150;
    static constexpr int kRingWidth = 14;
    HueRing(std::function<void(double hue)> onHue, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    // The hue (0..360) at a point of the widget, or -1 off the ring.
    double hueAt(QPointF point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QColor color_;
    std::function<void(double)> onHue_;
    bool dragging_ = false;
};

// Saturation left to right, value bottom to top, for one hue.
class SaturationValueSquare : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSize = 93.75;
    SaturationValueSquare(std::function<void(double s, double v)> onPick,
                          QWidget* parent = nullptr);
    void setColor(const QColor& color, double hue);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pickAt(QPointF point);
    QColor color_;
    double hue_ = 0;
    std::function<void(double, double)> onPick_;
};

class ColorPickerPopover : public QWidget {
    Q_OBJECT
public:
    ColorPickerPopover(std::uint32_t start, ColorCallback onChanged, QWidget* parent = nullptr);

    std::uint32_t current() const { return current_; }
    ui::QuorvantisInput* hexField() const { return hex_; }
    PaletteGrid* palette() const { return palette_; }
    HueRing* hueRing() const { return ring_; }
    SaturationValueSquare* svSquare() const { return square_; }

    // Parses the field; a colour is picked, anything else is ignored.
    void commitHex();
    void select(std::uint32_t color);

private:
    void showCurrent();

    std::uint32_t current_;
    double hue_ = 0;
    ColorCallback onChanged_;
    QWidget* preview_;
    ui::QuorvantisInput* hex_;
    PaletteGrid* palette_;
    HueRing* ring_;
    SaturationValueSquare* square_;
};

// "Off" at 0 or below, else the size rounded and "px".
QString shadowSizeText(double size);

class ShadowPopoverContent : public QWidget {
    Q_OBJECT
public:
    ShadowPopoverContent(std::uint32_t color, double size, ColorCallback onColor,
                         std::function<void(double)> onSize, QWidget* parent = nullptr);

    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return value_; }
    PaletteGrid* palette() const { return palette_; }
    double size() const { return size_; }

private:
    double size_;
    std::uint32_t color_;
    std::function<void(double)> onSize_;
    QSlider* slider_;
    QLabel* value_;
    PaletteGrid* palette_;
};

} // namespace qv::settings
