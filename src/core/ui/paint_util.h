#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <vector>

#include "core/ui/app_typography.h"

class QFontMetrics;
class QImage;
class QLabel;
class QPainter;
class QPaintDevice;
class QTextLayout;
class QTextLine;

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

// Text wrapped at maxWidth as drawPlainText lays it out, kept to its first
// maxLines lines, the last of them ending in an ellipsis; the lines joined by
// "\n", so that drawn in the same width they break alike. Text itself when it
// fits in maxLines.
QString firstLinesOf(const QString& text, const TextStyle& style, double maxWidth, double textScale,
                     int maxLines);

// Draws text centred and word-wrapped in box, its size taken down a pixel at
// a time (not below leastSize) until it fits: a message in a box that can be
// small (an empty screen's placeholder in a short console row).
void drawFittedText(QPainter& painter, const QString& text, const TextStyle& style,
                    const QColor& color, const QRectF& box, double leastSize);

// Word wrap as a reader expects it, for a QTextLayout that wraps at word
// boundaries (or anywhere): lines break between words, and a word is split only
// when it alone is wider than the line, the split marked by a hyphen drawn
// after its first part. Call it in place of QTextLine::setLineWidth for every
// line: it keeps the hyphen's room on a line that ends in a split word.
void setWrappedLineWidth(const QTextLayout& layout, QTextLine& line, double width);
// Whether line ends inside a word, between two of its letters or digits.
bool endsInSplitWord(const QTextLayout& layout, const QTextLine& line);
// Draws the hyphens of a laid-out layout's split words, in the painter's pen,
// for a caller that draws the layout's glyphs itself.
void drawSplitHyphens(QPainter& painter, const QTextLayout& layout, QPointF position);
// Draws a laid-out layout at position with the hyphens of its split words, in
// the painter's pen, and tells the listener below what it drew: box is the
// room the text was given, in the painter's coordinates.
void drawWrappedLayout(QPainter& painter, const QTextLayout& layout, QPointF position,
                       const QRectF& box);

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

// One laid-out line of a painted text: where it starts in the text, how many
// characters it holds, and whether a hyphen was drawn after it.
struct PaintedLine {
    int start = 0;
    int length = 0;
    bool hyphen = false;
};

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
    // Wrapped text: its lines, the font and the width they were laid out in
    // (in the text's own units, before the painter's scale); none for a
    // single line.
    std::vector<PaintedLine> lines{};
    QFont font{};
    double lineWidth = 0;
};
using PaintedTextListener = std::function<void(const PaintedText&)>;
// Replaces the listener (an empty one stops listening); returns the previous one.
PaintedTextListener setPaintedTextListener(PaintedTextListener listener);

} // namespace qv::ui
