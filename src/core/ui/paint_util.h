#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

#include "core/ui/app_typography.h"

class QFontMetrics;
class QImage;
class QLabel;
class QPainter;
class QPaintDevice;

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

// Draws plain text wrapped into rect; a "\n" starts a new line.
void drawPlainText(QPainter& painter, const QString& text, const TextStyle& style,
                   const QColor& color, const QRectF& rect, double textScale);

// Draws one line of plain text, cut with an ellipsis when it does not fit;
// vertically centred in rect.
void drawElidedLine(QPainter& painter, const QString& text, const TextStyle& style,
                    const QColor& color, const QRectF& rect, double textScale,
                    Qt::Alignment horizontal = Qt::AlignLeft);

// QFontMetrics::elidedText for one line drawn by painter in box: what is left
// of text when it does not fit the box's width. Tells the listener both, so
// that a test can judge whether a user can still tell what was cut.
QString elideForBox(const QPainter& painter, const QFontMetrics& metrics, const QString& text,
                    const QRectF& box, Qt::Alignment horizontal = Qt::AlignLeft,
                    Qt::TextElideMode mode = Qt::ElideRight);

// Sets a label's text to text cut to width, keeping the whole text in the
// label's property kElidedFrom (the label draws the cut text as its own).
inline constexpr const char* kElidedFrom = "qvElidedFrom";
void setElidedText(QLabel* label, const QString& text, int width,
                   Qt::TextElideMode mode = Qt::ElideRight);

// Every text the layout draws, told to whoever listens (the look check of the
// tests): painted widgets cannot be measured from outside as labels can, so
// the layout itself says what it was given and what it needed.
struct PaintedText {
    const QPaintDevice* device = nullptr; // what the painter drew on, usually the widget
    QString text;
    QRectF box;   // the box the text was given, in the device's coordinates
    QRectF drawn; // where the laid-out glyphs go, likewise
    // Whether text was cut with an ellipsis to fit, and what is left of it.
    bool cut = false;
    QString shown{};
};
using PaintedTextListener = std::function<void(const PaintedText&)>;
// Replaces the listener (an empty one stops listening); returns the previous one.
PaintedTextListener setPaintedTextListener(PaintedTextListener listener);

} // namespace qv::ui
