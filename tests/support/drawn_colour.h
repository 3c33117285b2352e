#pragma once

// Colours as a widget or an icon is drawn, for tests of a look.

#include <QColor>

class QIcon;
class QImage;
class QWidget;

namespace qv::test {

// The colour an icon is drawn in: its most opaque pixel at size x size
// (device pixel ratio 2), made opaque.
QColor iconInk(const QIcon& icon, int size = 18);

// Pixels whose red, green and blue differ from the colour by at most the
// tolerance in sum.
int pixelsNear(const QImage& image, QColor colour, int tolerance = 40);
// The same over the widget as it draws itself.
int pixelsNear(QWidget* widget, QColor colour, int tolerance = 40);

} // namespace qv::test
