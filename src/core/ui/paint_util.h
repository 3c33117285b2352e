#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "core/ui/app_typography.h"

class QImage;
class QPainter;

namespace qv::ui {

// A soft shadow of a rounded box, as a blurred copy offset under it.
void paintShadow(QPainter& painter, const QRectF& box, double radius, const QColor& color,
                 QPointF offset, double blur);

// Blurs the alpha channel of a 32-bit image (three box passes, about a
// Gaussian); for one-colour shadows drawn in black and tinted afterwards.
void blurAlpha(QImage& image, int radius);

// Size of text laid out as plain text (never rich text) wrapped at maxWidth,
// with the style's line height.
QSizeF measurePlainText(const QString& text, const TextStyle& style, double maxWidth,
                        double textScale);

// Draws plain text wrapped into rect.
void drawPlainText(QPainter& painter, const QString& text, const TextStyle& style,
                   const QColor& color, const QRectF& rect, double textScale);

// Draws one line of plain text, cut with an ellipsis when it does not fit;
// vertically centred in rect.
void drawElidedLine(QPainter& painter, const QString& text, const TextStyle& style,
                    const QColor& color, const QRectF& rect, double textScale,
                    Qt::Alignment horizontal = Qt::AlignLeft);

} // namespace qv::ui
