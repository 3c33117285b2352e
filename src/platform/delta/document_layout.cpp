/*
 * Builds a QTextDocument from a rich-text document and a base style, then measures and paints it.
 * The constructor sets the defaults and calls fill, which makes one text block per line, places it
 * in a list when needed and inserts the line's segments with formats worked out from run, line and
 * style. text_ keeps its colours after that. Drawing in one colour uses a recoloured clone, mono_,
 * which is made on demand and has to keep the same text width as text_.
 */
#include "platform/delta/document_layout.h"

#include "platform/delta/attribute_values.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <cmath>
#include <utility>
#include <vector>

namespace qv::delta {

namespace {

constexpr double kQuoteIndent = 16;
constexpr double kIndentEms = 2.5;

double headerFactor(const Json& header) {
    // A value that is not a whole number from 1 to 6 leaves the size alone, though applyFont still
    // makes the line bold.
    const auto level = jsonWhole(header, 1, 6);
    if (!level)
        return 1.0;
    // Indexed by level - 1: level 2 at 16 px gives 24 px.
    static constexpr double factors[] = {2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
    return factors[*level - 1];
}

Qt::Alignment alignmentOf(const Line& line) {
    const QString align = line.attribute("align");
    if (align == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (align == QLatin1String("right"))
        return Qt::AlignRight;
    if (align == QLatin1String("justify"))
        return Qt::AlignJustify;
    return Qt::AlignLeft;
}

QTextBlockFormat blockFormatOf(const Line& line, const LayoutStyle& style) {
    QTextBlockFormat format;
    format.setAlignment(alignmentOf(line));
    // Proportional height is a percentage, so a style value of 1.5 becomes 150.
    format.setLineHeight(style.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    format.setTopMargin(style.spaceAbove);
    format.setBottomMargin(0);
    // A list item's depth is its list's indent, not added to it a second time.
    if (const auto indent = jsonWhole(line.attributes.value("indent", Json()), 1, 8);
        indent && !line.attributes.contains("list"))
        format.setIndent(static_cast<int>(*indent));
    if (line.attributes.contains("blockquote"))
        format.setLeftMargin(kQuoteIndent);
    return format;
}

void applyFont(QTextCharFormat& format, const Json& runAttrs, const Line& line,
               const LayoutStyle& style) {
    double px = style.pixelSize;
    // A size that cannot be read keeps the style's size.
    if (const auto it = runAttrs.find("size"); it != runAttrs.end())
        px = pixelSizeOf(*it, style.pixelSize).value_or(px);
    const bool header = line.attributes.contains("header");
    // The header scales the run's own size, not the base: "large" at a base of 16 is 24, and a
    // level 1 header makes it 48.
    if (header)
        px *= headerFactor(line.attributes["header"]);
    // Rounding waits until both factors are applied, so a rounding error is not multiplied.
    format.setProperty(QTextFormat::FontPixelSize, qtPixelSize(px));
    const bool bold = flagSet(runAttrs, "bold") || header;
    format.setFontWeight(bold ? QFont::Bold : qtWeight(style.weight));
    format.setFontItalic(style.italic || flagSet(runAttrs, "italic"));
    format.setFontUnderline(flagSet(runAttrs, "underline") || runAttrs.contains("link"));
    format.setFontStrikeOut(flagSet(runAttrs, "strike"));
    QString family = style.fontFamily;
    if (const auto it = runAttrs.find("font"); it != runAttrs.end() && it->is_string())
        family = fontFamilyOf(fromStd(it->get<std::string>()));
    // Code comes last, so it overrides the style's family as well as the run's "font".
    if (line.attributes.contains("code-block") || flagSet(runAttrs, "code"))
        family = QStringLiteral("Monospace");
    if (!family.isEmpty())
        format.setFontFamilies(QStringList{family});
}

QTextCharFormat charFormatOf(const Json& runAttrs, const Line& line, const LayoutStyle& style) {
    QTextCharFormat format;
    applyFont(format, runAttrs, line, style);
    QColor color = style.textColor;
    if (const auto it = runAttrs.find("color"); it != runAttrs.end())
        color = parseColorAttribute(*it).value_or(color);
    format.setForeground(color);
    if (const auto it = runAttrs.find("background"); it != runAttrs.end()) {
        // An unreadable background sets none, while an unreadable text colour above falls back on
        // the style's.
        if (const auto bg = parseColorAttribute(*it))
            format.setBackground(*bg);
    }
    const QString script = jsonString(runAttrs, "script").value_or(QString());
    if (script == QLatin1String("super"))
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (script == QLatin1String("sub"))
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return format;
}

// Makes the cursor's block a list item, continuing the list of the line before
// when it is of the same kind.
// Lists by kind and depth ("indent"), as the editor groups them: an item joins
// the list of the nearest item above it of its kind at its depth, a shallower
// item ends the deeper lists and a line outside a list ends them all.
using OpenLists = std::vector<std::pair<QString, QTextList*>>;

void placeInList(QTextCursor& cursor, const Line& line, OpenLists& open) {
    const QString kind = line.attribute("list");
    if (kind.isEmpty()) {
        // A line outside a list ends the open ones, so the next item starts a new list and its
        // numbers begin again.
        open.clear();
        return;
    }
    const auto depth =
        std::size_t(jsonWhole(line.attributes.value("indent", Json()), 1, 8).value_or(0));
    // Shrinking forgets the lists deeper than this item; growing adds entries with a null list.
    // With bullets at depths 0, 1, 0, 1 the third joins the list of the first, and the fourth
    // opens a new one.
    open.resize(depth + 1);
    auto& [openKind, openList] = open[depth];
    if (openList && openKind == kind) {
        openList->add(cursor.block());
        return;
    }
    QTextListFormat format;
    format.setStyle(listStyleOf(kind));
    // Qt counts list indents from 1, so depth 0 becomes 1.
    format.setIndent(1 + static_cast<int>(depth));
    openKind = kind;
    // createList also makes the cursor's block the first item of the new list.
    openList = cursor.createList(format);
}

void fill(QTextDocument& text, const Document& document, const LayoutStyle& style) {
    QTextCursor cursor(&text);
    const std::vector<Line> lines = document.lines();
    OpenLists lists;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // The line's own attributes format the block itself, which gives an empty line its height,
        // as it has no run to take one from.
        const QTextCharFormat lineFormat = charFormatOf(line.attributes, line, style);
        // A new QTextDocument already has one empty block. The first line takes it over, since
        // inserting another would leave a blank line on top.
        if (i == 0) {
            cursor.setBlockFormat(blockFormatOf(line, style));
            cursor.setBlockCharFormat(lineFormat);
        } else {
            cursor.insertBlock(blockFormatOf(line, style), lineFormat);
        }
        placeInList(cursor, line, lists);
        for (const Segment& segment : line.segments) {
            const QString run = segment.isEmbed() ? QString(QChar(kEmbedChar)) : segment.text;
            cursor.insertText(run, charFormatOf(segment.attributes, line, style));
        }
    }
}

} // namespace

QFont::Weight qtWeight(int cssWeight) {
    // Qt 6 uses the same scale from 100 to 900 as CSS, so a clamped number converts directly,
    // values between the named weights included.
    const int clamped = std::clamp(cssWeight, 100, 900);
    return static_cast<QFont::Weight>(clamped);
}

LaidOutDocument::LaidOutDocument(const Document& document, const LayoutStyle& style)
    : text_(std::make_unique<QTextDocument>()) {
    // Without a margin the text starts exactly at the point given to draw, and size has no border
    // in it.
    text_->setDocumentMargin(0);
    // The text is filled once and not edited by a user, so an undo history would only take up
    // memory.
    text_->setUndoRedoEnabled(false);
    QFont base;
    if (!style.fontFamily.isEmpty())
        base.setFamilies(QStringList{style.fontFamily});
    // This goes through the same rounding and limits as the runs, so the default font agrees with
    // text that has no size of its own.
    base.setPixelSize(qtPixelSize(style.pixelSize));
    text_->setDefaultFont(base);
    // One indent step grows with the text: a list's marker ("10.") is drawn
    // inside the step, and Qt's fixed 40 px cut the numbers off at the sizes
    // of a screen. At 16 px it is Qt's 40.
    text_->setIndentWidth(kIndentEms * qtPixelSize(style.pixelSize));
    fill(*text_, document, style);
    setTextWidth(style.textWidth);
}

LaidOutDocument::~LaidOutDocument() = default;

void LaidOutDocument::setTextWidth(double width) {
    text_->setTextWidth(width);
    // The clone has its own layout and would go on breaking lines at the old width.
    if (mono_)
        mono_->setTextWidth(width);
}

QSizeF LaidOutDocument::size() const {
    return text_->size();
}

void LaidOutDocument::draw(QPainter& painter, QPointF topLeft,
                           std::optional<QColor> monochrome) const {
    const QTextDocument* source = text_.get();
    if (monochrome) {
        // The clone is reused while the colour stays the same; another colour builds it anew from
        // text_, which still has its own colours for a later draw without monochrome.
        if (!mono_ || monoColor_ != *monochrome) {
            mono_.reset(text_->clone());
            QTextCursor all(mono_.get());
            all.select(QTextCursor::Document);
            QTextCharFormat paint;
            paint.setForeground(*monochrome);
            paint.setBackground(Qt::NoBrush);
            // Merging replaces just the two properties set in `paint`, so sizes, weights and
            // families stay and the lines break as in text_. The empty brush takes away run
            // backgrounds, which could hide text of the same colour.
            all.mergeCharFormat(paint);
            mono_->setTextWidth(text_->textWidth());
            monoColor_ = *monochrome;
        }
        source = mono_.get();
    }
    // The shift to topLeft must not reach what the caller paints next, so the painter's state is
    // saved and restored around it.
    painter.save();
    painter.translate(topLeft);
    // A default context has no clip, cursor or selection, so the whole document is drawn as plain
    // output.
    QAbstractTextDocumentLayout::PaintContext context;
    source->documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace qv::delta
