/*
 * Moves a document between the model and a QTextDocument. Attribute objects travel as JSON strings
 * in user properties, written by charFormatOf and blockFormatOf and read back by jsonProperty; the
 * drawn formatting is not read, apart from list membership. writeTextDocument rebuilds the whole
 * text and applyTextDocumentChange edits it in place. Both finish with syncLists, because a block
 * format only records its "list" and creates no QTextList. Model offsets serve directly as cursor
 * positions, so whatever is inserted must take as many positions as the model counts for it.
 */
#include "platform/delta/text_document_bridge.h"

#include "base/errors.h"
#include "platform/delta/attribute_values.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <utility>
#include <vector>

namespace qv::delta {

namespace {

// Properties that carry the model through Qt's formats.
constexpr int kRunAttributes = QTextFormat::UserProperty + 0x4e1;
constexpr int kLineAttributes = QTextFormat::UserProperty + 0x4e2;
constexpr int kEmbed = QTextFormat::UserProperty + 0x4e3;
constexpr int kRawChar = QTextFormat::UserProperty + 0x4e4;
constexpr double kIndentStep = 24;

QString dumped(const Json& value) {
    return QString::fromStdString(value.dump());
}

Json jsonProperty(const QTextFormat& format, int id, Json fallback = Json::object()) {
    if (!format.hasProperty(id))
        return fallback;
    // The last argument turns parse exceptions off: text that is not JSON comes back as a
    // discarded value and gives the fallback, just like a missing property.
    Json value = Json::parse(format.stringProperty(id).toStdString(), nullptr, false);
    return value.is_discarded() ? fallback : value;
}

// Characters QTextCursor::insertText would turn into paragraph breaks.
bool breaksInQt(QChar c) {
    // U+FDD0 and U+FDD1 are the characters Qt uses inside a text document to mark the start and
    // end of a frame.
    return c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 ||
           c.unicode() == 0xFDD1;
}

// The whole object goes into kRunAttributes first, and everything after that only affects drawing.
// A colour that does not parse or an unknown key therefore still reads back unchanged. An empty
// object sets no property, which jsonProperty reads as an empty object again.
QTextCharFormat charFormatOf(const Json& attributes) {
    QTextCharFormat format;
    if (attributes.empty())
        return format;
    format.setProperty(kRunAttributes, dumped(attributes));
    if (flagSet(attributes, "bold"))
        format.setFontWeight(QFont::Bold);
    if (flagSet(attributes, "italic"))
        format.setFontItalic(true);
    // A link is drawn underlined without gaining an "underline" attribute, since reading goes by
    // the stored object.
    if (flagSet(attributes, "underline") || attributes.contains("link"))
        format.setFontUnderline(true);
    if (flagSet(attributes, "strike"))
        format.setFontStrikeOut(true);
    if (const auto it = attributes.find("color"); it != attributes.end()) {
        if (const auto color = parseColorAttribute(*it))
            format.setForeground(*color);
    }
    if (const auto it = attributes.find("background"); it != attributes.end()) {
        if (const auto color = parseColorAttribute(*it))
            format.setBackground(*color);
    }
    if (const auto it = attributes.find("font"); it != attributes.end() && it->is_string())
        format.setFontFamilies(QStringList{fontFamilyOf(fromStd(it->get<std::string>()))});
    if (const auto it = attributes.find("size"); it != attributes.end()) {
        if (const auto px = pixelSizeOf(*it, 16))
            format.setProperty(QTextFormat::FontPixelSize, qtPixelSize(*px));
    }
    return format;
}

QTextBlockFormat blockFormatOf(const Json& attributes) {
    QTextBlockFormat format;
    const QString align = jsonString(attributes, "align").value_or(QString());
    if (align == QLatin1String("center"))
        format.setAlignment(Qt::AlignHCenter);
    else if (align == QLatin1String("right"))
        format.setAlignment(Qt::AlignRight);
    else if (align == QLatin1String("justify"))
        format.setAlignment(Qt::AlignJustify);
    else
        format.setAlignment(Qt::AlignLeft);
    double margin = 0;
    // A list item gets no margin for its indent, because syncLists puts the depth into the list's
    // own format and it would count twice. Outside a list, indent 2 in a blockquote gives 2 * 24 +
    // 16 = 64.
    if (const auto indent = jsonWhole(attributes.value("indent", Json()), 1, 8);
        indent && !attributes.contains("list"))
        margin += kIndentStep * double(*indent);
    if (attributes.contains("blockquote"))
        margin += 16;
    format.setLeftMargin(margin);
    if (!attributes.empty())
        format.setProperty(kLineAttributes, dumped(attributes));
    return format;
}

Json rawLineAttributes(const QTextBlock& block) {
    return jsonProperty(block.blockFormat(), kLineAttributes);
}

// An empty result means the line is in no list: the key is missing, null or "". A value that is
// not a string uses its JSON text as the kind, so equal values still group together.
QString listKindOf(const Json& attributes) {
    const auto it = attributes.find("list");
    if (it == attributes.end() || it->is_null())
        return {};
    return it->is_string() ? fromStd(it->get<std::string>()) : dumped(*it);
}

// Replaces the stored attributes as a whole, so callers pass the line's complete object, already
// composed, and not just the changed keys.
void setLineAttributes(QTextDocument& target, const QTextBlock& block, const Json& attributes) {
    QTextCursor cursor(&target);
    cursor.setPosition(block.position());
    cursor.setBlockFormat(blockFormatOf(attributes)); // keeps the list membership
}

// The block must be in a list. Removing it makes Qt add the list's indent to the block's own
// format; writing the format afresh from the stored attributes drops that again.
void leaveList(QTextDocument& target, const QTextBlock& block) {
    block.textList()->remove(block);
    setLineAttributes(target, target.findBlock(block.position()), rawLineAttributes(block));
}

// Groups the lines into QTextLists by their "list" attribute and depth
// ("indent"): an item joins the list of the nearest item above it of its kind
// at its depth, so ordered items number on around deeper ones; a shallower
// item ends the deeper lists and a line outside a list ends them all.
void syncLists(QTextDocument& target) {
    std::vector<std::pair<QString, QTextList*>> open; // by depth
    for (QTextBlock block = target.begin(); block.isValid(); block = block.next()) {
        const Json attributes = rawLineAttributes(block);
        const QString kind = listKindOf(attributes);
        QTextList* current = block.textList();
        if (kind.isEmpty()) {
            if (current)
                leaveList(target, block);
            open.clear();
            continue;
        }
        const auto depth =
            std::size_t(jsonWhole(attributes.value("indent", Json()), 1, 8).value_or(0));
        // Cuts off the lists deeper than this item and adds empty entries, with a null list, for
        // depths not seen yet. With ordered items at depth 0, a bullet at depth 1 and another
        // ordered item at depth 0, the last one shrinks `open` to one entry, finds the first list
        // there and numbers on.
        open.resize(depth + 1);
        auto& [openKind, openList] = open[depth];
        if (openList && openKind == kind) {
            if (current != openList)
                openList->add(block);
            continue;
        }
        const int indent = 1 + int(depth);
        // A list is kept only for its first item. If the middle one of three items became a plain
        // line, the third is still in the old list as item 1, and must get a new list to start
        // numbering afresh.
        const bool startsOwnList = current && current->itemNumber(block) == 0 &&
                                   current->format().style() == listStyleOf(kind);
        if (!startsOwnList) {
            QTextListFormat format;
            format.setStyle(listStyleOf(kind));
            format.setIndent(indent);
            QTextCursor cursor(&target);
            cursor.setPosition(block.position());
            current = cursor.createList(format);
        } else if (current->format().indent() != indent) {
            QTextListFormat format = current->format();
            // This reaches all items still in the list; those that belong at another depth are
            // moved when the loop comes to them.
            format.setIndent(indent);
            current->setFormat(format);
        }
        openKind = kind;
        openList = current;
    }
}

// Qt takes a line out of its list by itself (Backspace at an item's start):
// the line's attributes follow before anything else changes.
void forgetListsQtLeft(QTextDocument& target) {
    for (QTextBlock block = target.begin(); block.isValid(); block = block.next()) {
        Json attributes = rawLineAttributes(block);
        // If the leftover "list" stayed, the syncLists call that ends the change would put the
        // line back into a list.
        if (!block.textList() && !listKindOf(attributes).isEmpty()) {
            attributes.erase("list");
            setLineAttributes(target, block, attributes);
        }
    }
}

void insertRun(QTextCursor& cursor, const QString& text, const Json& attributes) {
    const QTextCharFormat format = charFormatOf(attributes);
    QString pending;
    auto flush = [&] {
        if (!pending.isEmpty())
            cursor.insertText(pending, format);
        pending.clear();
    };
    for (const QChar c : text) {
        if (!breaksInQt(c)) {
            pending += c;
            continue;
        }
        flush();
        QTextCharFormat raw = format;
        raw.setProperty(kRawChar, QString(c));
        cursor.insertText(QString(QChar(kEmbedChar)), raw);
    }
    flush();
}

void insertEmbed(QTextCursor& cursor, const Json& embed, const Json& attributes) {
    QTextCharFormat format = charFormatOf(attributes);
    format.setProperty(kEmbed, dumped(embed));
    cursor.insertText(QString(QChar(kEmbedChar)), format);
}

// Appends one fragment's characters to the model.
void readFragment(Delta& out, const QTextFragment& fragment) {
    const QTextCharFormat format = fragment.charFormat();
    const Json attributes = jsonProperty(format, kRunAttributes);
    const Json embed = jsonProperty(format, kEmbed, Json());
    const QString raw = format.stringProperty(kRawChar);
    const QString text = fragment.text();
    QString pending;
    for (const QChar c : text) {
        if (c.unicode() != kEmbedChar || (embed.is_null() && raw.isEmpty())) {
            pending += c;
            continue;
        }
        if (!embed.is_null()) {
            out.insert(pending, attributes);
            pending.clear();
            out.insertEmbed(embed, attributes);
        } else {
            pending += raw;
        }
    }
    out.insert(pending, attributes);
}

// What a line's break carries, with "list" as Qt shows it now. A "list"
// that names no kind ("") never made a Qt list and stays as it came.
Json lineAttributesOf(const QTextBlock& block) {
    Json attributes = rawLineAttributes(block);
    const QTextList* list = block.textList();
    if (!list) {
        if (!listKindOf(attributes).isEmpty())
            attributes.erase("list");
    } else if (!attributes.contains("list")) {
        // A line that is in a Qt list but has no "list" of its own is named after the list's
        // style: decimal gives "ordered", any other style "bullet". A "list" already present is
        // kept as it is, even when it is of another kind.
        attributes["list"] =
            list->format().style() == QTextListFormat::ListDecimal ? "ordered" : "bullet";
    }
    return attributes;
}

// A stretch [from, to) of document positions and the character format it is to get.
struct Piece {
    int from = 0;
    int to = 0;
    QTextCharFormat format;
};

void formatRuns(QTextDocument& target, const QTextBlock& block, qsizetype from, qsizetype to,
                const Json& change) {
    // Formats are worked out for all fragments first and applied afterwards, because setCharFormat
    // can split and merge fragments under the iterator.
    std::vector<Piece> pieces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const qsizetype start = std::max<qsizetype>(from, fragment.position());
        const qsizetype end = std::min<qsizetype>(to, fragment.position() + fragment.length());
        if (end <= start)
            continue;
        const QTextCharFormat old = fragment.charFormat();
        QTextCharFormat next =
            charFormatOf(composeAttributes(jsonProperty(old, kRunAttributes), change, false));
        // charFormatOf starts from a blank format, so these two are carried over by hand. Without
        // them a U+FFFC would read back as a plain character, and the embed or raw character would
        // be lost.
        for (const int id : {kEmbed, kRawChar}) {
            if (old.hasProperty(id))
                next.setProperty(id, old.property(id));
        }
        pieces.push_back({int(start), int(end), next});
    }
    QTextCursor cursor(&target);
    for (const Piece& piece : pieces) {
        cursor.setPosition(piece.from);
        cursor.setPosition(piece.to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(piece.format);
    }
}

void formatRange(QTextDocument& target, qsizetype at, qsizetype count, const Json& change) {
    const qsizetype end = at + count;
    for (QTextBlock block = target.findBlock(int(at)); block.isValid() && block.position() < end;
         block = block.next()) {
        // A block's length includes its break. For "abc" at position 10 the length is 4 and the
        // break is at 13, so the range [12, 14) formats the run [12, 13) and then the line itself.
        const qsizetype breakAt = block.position() + block.length() - 1;
        const qsizetype from = std::max<qsizetype>(at, block.position());
        const qsizetype to = std::min(end, breakAt);
        if (to > from)
            formatRuns(target, block, from, to, change);
        if (breakAt >= at && breakAt < end)
            setLineAttributes(target, block,
                              composeAttributes(rawLineAttributes(block), change, false));
    }
}

void removeRange(QTextDocument& target, qsizetype at, qsizetype count) {
    // characterCount includes the final break, which Qt cannot remove. For "ab" it is 3, so `last`
    // is 2; removing 2 from position 1 is cut to 1, and clearing the line's attributes stands for
    // the lost break.
    const qsizetype last = target.characterCount() - 1;
    Json survivor;
    if (at + count > last) {
        // The final line break goes; the one that stands in for it has no attributes.
        count = last - at;
        survivor = Json::object();
    } else {
        // A line's attributes belong to the break that ends it, so a joined line takes those of
        // the line where the range ends. Removing [1, 4) from "ab\ncd\n" leaves "ad" with the
        // attributes of "cd", whichever block format Qt would keep.
        survivor = rawLineAttributes(target.findBlock(int(at + count)));
    }
    // Must be worked out before the removal, while both blocks still exist. The empty case also
    // covers a final break removed within a single line, where the two blocks are the same but the
    // attributes must still go.
    const bool joinsLines =
        target.findBlock(int(at)) != target.findBlock(int(at + count)) || survivor.empty();
    QTextCursor cursor(&target);
    cursor.setPosition(int(at));
    cursor.setPosition(int(at + count), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (joinsLines)
        setLineAttributes(target, target.findBlock(int(at)), survivor);
}

void insertText(QTextDocument& target, qsizetype at, const QString& text, const Json& attributes) {
    QTextCursor cursor(&target);
    cursor.setPosition(int(at));
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            // The new break ends the text before it; the old one keeps the rest.
            const Json old = rawLineAttributes(cursor.block());
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            // The inserted attributes apply to the inserted breaks as well as to the text. Putting
            // "x\ny" at 1 into a centred line "ab" gives "ax" with the inserted attributes and
            // "yb" still centred.
            setLineAttributes(target, cursor.block().previous(), attributes);
            setLineAttributes(target, cursor.block(), old);
        }
        insertRun(cursor, parts[i], attributes);
    }
}

} // namespace

QTextCharFormat textDocumentRunFormat(const Json& attributes) {
    return charFormatOf(attributes);
}

Json textDocumentRunAttributes(const QTextCharFormat& format) {
    return jsonProperty(format, kRunAttributes);
}

void writeTextDocument(QTextDocument& target, const Document& document, const EditorLook& look) {
    // Starting from the target's own font keeps its family when the look names none; the pixel
    // size is replaced either way.
    QFont base = target.defaultFont();
    if (!look.fontFamily.isEmpty())
        base.setFamilies(QStringList{look.fontFamily});
    base.setPixelSize(qtPixelSize(look.pixelSize));
    target.setDefaultFont(base);
    target.clear();
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    const std::vector<Line> lines = document.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A cleared QTextDocument still has one empty block. The first line fills it and only
        // later lines add one, so three lines give three blocks.
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.setBlockFormat(blockFormatOf(lines[i].attributes));
        for (const Segment& segment : lines[i].segments) {
            if (segment.isEmbed())
                insertEmbed(cursor, *segment.embed, segment.attributes);
            else
                insertRun(cursor, segment.text, segment.attributes);
        }
    }
    syncLists(target);
    cursor.endEditBlock();
}

Document readTextDocument(const QTextDocument& source) {
    Delta out;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            readFragment(out, it.fragment());
        // Each block ends in a break, the last one included, so even an empty QTextDocument reads
        // as one line.
        out.insert(QStringLiteral("\n"), lineAttributesOf(block));
    }
    return Document::fromDelta(out);
}

void applyTextDocumentChange(QTextDocument& target, const Delta& change) {
    // Counts the existing text that retains and deletes use up; inserts use none. With 6
    // characters, a retain of 4 and a delete of 3 fail, since 3 > 6 - 4. The check runs before the
    // first edit, so a change that throws leaves the target untouched.
    qsizetype reach = 0;
    for (const Op& op : change.ops()) {
        if (op.isInsert())
            continue;
        // Compared before adding: the counts of a change can sum past any range.
        if (op.length() > target.characterCount() - reach)
            throw ArgumentError("The change reaches past the end of the document");
        reach += op.length();
    }
    QTextCursor edit(&target);
    edit.beginEditBlock();
    forgetListsQtLeft(target);
    // A position in the text as edited so far. Retains and inserts move it on; a delete does not,
    // because the following text slides up to it. Retain 2, delete 3, insert "x" deletes at 2,
    // inserts at 2 and ends at 3.
    qsizetype at = 0;
    for (const Op& op : change.ops()) {
        switch (op.kind) {
        case Op::Kind::Retain:
            if (!op.attributes.empty())
                formatRange(target, at, op.count, op.attributes);
            at += op.count;
            break;
        case Op::Kind::Delete:
            removeRange(target, at, op.count);
            break;
        case Op::Kind::InsertText:
            insertText(target, at, op.text, op.attributes);
            at += op.length();
            break;
        case Op::Kind::InsertEmbed: {
            QTextCursor cursor(&target);
            cursor.setPosition(int(at));
            insertEmbed(cursor, op.embed, op.attributes);
            ++at;
            break;
        }
        }
    }
    // Lists are regrouped inside the edit block, so one undo takes back their changes together
    // with the text.
    syncLists(target);
    edit.endEditBlock();
}

} // namespace qv::delta
