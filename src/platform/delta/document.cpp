/*
 * Holds a rich-text document as a list of inserts ending with a line break and cuts it into lines
 * and blocks on request. The factories and compose pass their list through normalised, which drops
 * null attributes and adds a missing final break; lines relies on that break to close the last
 * line. blocks groups the result of lines by list, quote or code attribute. Neither result is
 * cached, so each call does the work again.
 */
#include "platform/delta/document.h"

#include "base/errors.h"

#include <array>

namespace qv::delta {

namespace {

// In a change a null asks for a key to be removed; in a document it has nothing left to remove.
Json withoutNulls(const Json& attributes) {
    Json out = Json::object();
    for (const auto& [key, value] : attributes.items()) {
        if (!value.is_null())
            out[key] = value;
    }
    return out;
}

Delta normalised(const Delta& delta) {
    std::vector<Op> ops;
    ops.reserve(delta.ops().size() + 1);
    for (const Op& op : delta.ops()) {
        Op copy = op;
        copy.attributes = withoutNulls(op.attributes);
        ops.push_back(std::move(copy));
    }
    // An empty list and a list that ends with an embed get a break of their own too.
    const bool endsWithBreak = !ops.empty() && ops.back().kind == Op::Kind::InsertText &&
                               ops.back().text.endsWith(QLatin1Char('\n'));
    if (!endsWithBreak)
        ops.push_back(Op::insertText(QStringLiteral("\n")));
    return Delta(std::move(ops));
}

// Adds the pieces of one text operation to the lines, closing a line at each break.
void addText(std::vector<Line>& lines, Line& current, const Op& op, qsizetype& at) {
    const QString& text = op.text;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype nl = text.indexOf(QLatin1Char('\n'), from);
        const qsizetype end = nl < 0 ? text.size() : nl;
        if (end > from)
            current.segments.push_back({text.mid(from, end - from), std::nullopt, op.attributes});
        at += end - from;
        if (nl < 0)
            break;
        // The operation that holds the break sets the line's attributes, even when the line's text
        // came from earlier operations.
        current.attributes = op.attributes;
        // `at` stands on the break, which the 1 counts in. "ab\ncd" gives a line with start 0 and
        // length 3, and "cd" waits in `current`, from offset 3, for a later break.
        current.length = at + 1 - current.start;
        lines.push_back(std::move(current));
        ++at;
        current = Line{};
        current.start = at;
        from = nl + 1;
    }
}

QString blockKindOf(const Line& line, Json& value) {
    static const std::array<const char*, 3> kinds = {"list", "blockquote", "code-block"};
    // The first match wins, so a line with both a list and a quote counts as a list.
    for (const char* kind : kinds) {
        const auto it = line.attributes.find(kind);
        if (it != line.attributes.end()) {
            value = *it;
            return QString::fromLatin1(kind);
        }
    }
    value = nullptr;
    return {};
}

} // namespace

bool isLineAttribute(const std::string& key) {
    static const std::array<const char*, 7> keys = {
        "align", "list", "header", "indent", "blockquote", "code-block", "direction"};
    for (const char* k : keys) {
        if (key == k)
            return true;
    }
    return false;
}

QString Line::plainText() const {
    QString out;
    for (const Segment& s : segments)
        out += s.isEmbed() ? QString(QChar(kEmbedChar)) : s.text;
    return out;
}

QString Line::attribute(const char* key) const {
    const auto it = attributes.find(key);
    if (it == attributes.end() || !it->is_string())
        return {};
    return fromStd(it->get<std::string>());
}

Document::Document() : delta_(std::vector<Op>{Op::insertText(QStringLiteral("\n"))}) {}

Document Document::fromJson(const Json& ops) {
    return fromDelta(Delta::fromJson(ops));
}

Document Document::fromDelta(const Delta& delta) {
    if (!delta.isInsertsOnly())
        throw FormatError("A rich-text document holds inserts only, not retains or deletes");
    return Document(normalised(delta));
}

Document Document::fromPlainText(const QString& text) {
    Delta delta;
    delta.insert(text);
    return fromDelta(delta);
}

QString Document::plainText() const {
    QString out;
    out.reserve(length());
    for (const Op& op : delta_.ops())
        out += op.kind == Op::Kind::InsertEmbed ? QString(QChar(kEmbedChar)) : op.text;
    return out;
}

std::vector<Line> Document::lines() const {
    std::vector<Line> lines;
    Line current;
    qsizetype at = 0;
    for (const Op& op : delta_.ops()) {
        if (op.kind == Op::Kind::InsertEmbed) {
            current.segments.push_back({QString(), op.embed, op.attributes});
            ++at;
        } else {
            addText(lines, current, op, at);
        }
    }
    // `current` holds no text here, because the final break has already moved the last line into
    // the result.
    return lines;
}

std::vector<Block> Document::blocks() const {
    std::vector<Block> blocks;
    const std::vector<Line> all = lines();
    for (std::size_t i = 0; i < all.size(); ++i) {
        Json value;
        const QString kind = blockKindOf(all[i], value);
        // Plain lines are not joined; each becomes a block of one line. Marked lines need an equal
        // value too, so "ordered" after "bullet" starts a new block.
        if (!blocks.empty() && !kind.isEmpty() && blocks.back().kind == kind &&
            blocks.back().value == value) {
            ++blocks.back().lineCount;
            continue;
        }
        blocks.push_back({kind, value, i, 1});
    }
    return blocks;
}

Document Document::compose(const Delta& change) const {
    const Delta next = delta_.compose(change);
    // This document has inserts only, so a retain or delete in the result is a part of the change
    // that found no text to act on.
    if (!next.isInsertsOnly())
        throw ArgumentError("The change reaches past the end of the document");
    // A change may delete the final break or insert text after it; normalising adds a break again.
    return Document(normalised(next));
}

} // namespace qv::delta
