#pragma once

#include <QColor>

#include "core/ui/ink.h"
#include <QLineF>
#include <QString>
#include <QWidget>
#include <vector>

namespace qv::ui {

enum class VerticalAlignSlot { top, middle, bottom, fill };

// "VerticalAlignSlot." followed by the member name.
QString toString(VerticalAlignSlot slot);

// The lines of the glyph for a box of w by h (the frame is drawn apart).
std::vector<QLineF> verticalAlignLines(VerticalAlignSlot slot, double w, double h);

// A painted glyph of a text block aligned in a frame.
class VerticalAlignIcon : public QWidget {
    Q_OBJECT
public:
    VerticalAlignIcon(VerticalAlignSlot slot, Ink color, int size, QWidget* parent = nullptr);

    void setColor(const Ink& color);
    QSize sizeHint() const override { return {size_, size_}; }

    static void paintGlyph(QPainter& painter, QSizeF box, VerticalAlignSlot slot,
                           const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VerticalAlignSlot slot_;
    Ink color_;
    int size_;
};

} // namespace qv::ui
