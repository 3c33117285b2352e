#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QSizeF>
#include <QWidget>
#include <functional>

namespace qv::ui {

struct CanvasPlacement {
    double scale = 1;
    QPointF offset; // top-left of the scaled 1920 by 1080 box inside the given box
    QSizeF size;    // the scaled box
};

// The fixed design space of the projected screen.
class VirtualCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDesignWidth = 1920;
    static constexpr double kDesignHeight = 1080;
    static constexpr QMarginsF kInset{58, 32, 58, 32}; // content box 1804 by 1016

    // Fixed box: scale uniformly by min(W / 1920, H / 1080) and centre.
    static CanvasPlacement placeInBox(QSizeF box);
    // Only maximum sizes: 1920 by 1080 shrunk with its ratio kept until it
    // fits, never enlarged.
    static QSizeF sizeForMaximum(QSizeF maximum);

    // Paints in design pixels; the rectangle is the content box (inset).
    using Painter = std::function<void(QPainter&, const QRectF& contentBox)>;

    explicit VirtualCanvas(QWidget* parent = nullptr);

    // Content laid out by a widget: it is kept at 1920 by 1080, off screen,
    // and drawn scaled.
    void setChild(QWidget* child);
    void setPainter(Painter painter);
    QWidget* designSurface() const { return surface_; }

    CanvasPlacement placement() const { return placeInBox(size()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* surface_;
    QWidget* child_ = nullptr;
    Painter painter_;
};

} // namespace qv::ui
