#pragma once

// Every text a widget tree draws, wherever it comes from: a label, a button's
// style, a line edit's placeholder, a text a widget paints itself with
// QPainter::drawText, an item view's rows or a chart's labels in a graphics
// view. The tree is rendered through a paint engine that hands every call on
// to a painter on an image and, for each run of text, notes where it landed
// and which widget's paint event drew it.
//
//   std::vector<DrawnText> texts;
//   const QImage shot = renderNotingTexts(root, texts);

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <vector>

class QWidget;

namespace qv::test {

struct DrawnText {
    QPointer<QWidget> widget; // whose paint event drew it; null when none did
    QString text;
    QRectF whole; // the run's box (advance by ascent + descent) in the image
    QRectF shown; // what the painter's clip left of it
    QColor pen;
    // The glyphs' size in the image's pixels (the font's, scaled by the
    // painter's transform) and the font's weight.
    double pixelSize = 0;
    int weight = 400;
};

// Renders root as lookCheck does (children on the root's window colour) and
// appends every text run drawn, in drawing order, with neighbouring runs of one
// line (a word in a fallback face) joined.
QImage renderNotingTexts(QWidget* root, std::vector<DrawnText>& texts);

} // namespace qv::test
