#pragma once

// A read-only laid-out rich-text document, for drawing a note on a screen.

#include "platform/delta/document.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <memory>
#include <optional>

class QPainter;
class QTextDocument;

namespace qv::delta {

struct LayoutStyle {
    QString fontFamily;    // empty: the application font's family
    double pixelSize = 16; // base size; "size" attributes are pixels
    int weight = 400;      // CSS-style weight, 100..900
    bool italic = false;
    QColor textColor = Qt::black; // where a run has no "color"
    double lineHeight = 1.3;      // times the font's line spacing
    double spaceAbove = 0;        // before every paragraph, in pixels
    double textWidth = -1;        // wrap width in pixels; below 0: no wrapping
};

class LaidOutDocument {
public:
    LaidOutDocument(const Document& document, const LayoutStyle& style);
    ~LaidOutDocument();
    LaidOutDocument(const LaidOutDocument&) = delete;
    LaidOutDocument& operator=(const LaidOutDocument&) = delete;

    void setTextWidth(double width);
    // The size the laid-out text takes.
    QSizeF size() const;
    // Draws with its top left at `topLeft`; with `monochrome`, every character
    // in that one colour (a shadow pass).
    void draw(QPainter& painter, QPointF topLeft,
              std::optional<QColor> monochrome = std::nullopt) const;

    // What Qt laid out, for tests and measuring.
    const QTextDocument& textDocument() const { return *text_; }

private:
    std::unique_ptr<QTextDocument> text_;
    mutable std::unique_ptr<QTextDocument> mono_;
    mutable QColor monoColor_;
};

// The Qt weight of a CSS-style weight (400 normal, 700 bold).
QFont::Weight qtWeight(int cssWeight);

} // namespace qv::delta
