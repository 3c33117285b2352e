/*
 * Reads colours back from rendered pixels: an icon's ink from its most opaque pixel, and a count
 * of the pixels close to a given colour in an image or a grabbed widget.
 */
#include "support/drawn_colour.h"

#include <QIcon>
#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace qv::test {

QColor iconInk(const QIcon& icon, int size) {
    const QImage image = icon.pixmap(QSize(size, size), 2.0).toImage();
    QColor ink(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison is strict, so the first of equally opaque pixels wins.
            if (c.alpha() > ink.alpha())
                ink = c;
        }
    ink.setAlpha(255);
    return ink;
}

int pixelsNear(const QImage& image, QColor colour, int tolerance) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // With a tolerance of 40, differences of 10, 20 and 10 count, while 10, 20 and 11 do
            // not; alpha is ignored.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <=
                tolerance)
                ++n;
        }
    return n;
}

int pixelsNear(QWidget* widget, QColor colour, int tolerance) {
    return pixelsNear(widget->grab().toImage(), colour, tolerance);
}

} // namespace qv::test
