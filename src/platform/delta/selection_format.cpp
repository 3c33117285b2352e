/*
 * Builds the change that formats a range, and reads which attributes a range carries. All of it
 * rests on a line's break being its last unit, at start + length - 1. commonFormat and
 * formatKeysIn both read through characterStyles and touchedLines, so they look at the same
 * characters and lines; the first intersects what it finds, the second unites it.
 */
#include "platform/delta/selection_format.h"

#include "platform/delta/json_equal.h"

#include <optional>
#include <vector>

namespace qv::delta {

namespace {

void splitAttributes(const Json& attributes, Json& inlineKeys, Json& lineKeys) {
    inlineKeys = Json::object();
    lineKeys = Json::object();
    for (const auto& [key, value] : attributes.items())
        (isLineAttribute(key) ? lineKeys : inlineKeys)[key] = value;
}

// The lines that [index, index + length] touches (a line touched at its very
// start counts only when the range is collapsed or starts there).
std::vector<Line> touchedLines(const Document& document, qsizetype index, qsizetype length) {
    std::vector<Line> out;
    for (Line& line : document.lines()) {
        const qsizetype end = line.start + line.length; // just after its break
        // A line with start 0 and length 6 is followed by one starting at 6. The range [2, 6)
        // touches only the first, since 6 > 6 fails; a collapsed range at 6 belongs to the second.
        const bool touches = length == 0 ? index >= line.start && index < end
                                         : index < end && index + length > line.start;
        if (touches)
            out.push_back(std::move(line));
    }
    return out;
}

// The character attributes of the characters of [index, index + length),
// line breaks left out.
std::vector<Json> characterStyles(const Document& document, qsizetype index, qsizetype length) {
    std::vector<Json> out;
    if (length == 0) {
        for (const Line& line : touchedLines(document, index, 0)) {
            qsizetype at = line.start;
            const Segment* before = nullptr;
            const Segment* after = nullptr;
            for (const Segment& segment : line.segments) {
                // Overwritten by each segment that starts before index, so it ends as the one
                // holding the character just before it. An empty line leaves both pointers null
                // and adds no style.
                if (at < index)
                    before = &segment;
                else if (!after)
                    after = &segment;
                at += segment.length();
            }
            if (before || after)
                out.push_back((before ? before : after)->attributes);
        }
        return out;
    }
    const Delta range = document.slice(index, index + length);
    for (const Op& op : range.ops()) {
        // Only a piece made of nothing but breaks is left out; embeds count as characters.
        if (op.kind == Op::Kind::InsertText && op.text.count(QLatin1Char('\n')) == op.text.size())
            continue;
        out.push_back(op.attributes);
    }
    return out;
}

// Starts from the first style and drops each key that a later style lacks or holds with another
// value. No styles at all give an empty object, not an error.
Json intersect(const std::vector<Json>& styles) {
    if (styles.empty())
        return Json::object();
    Json out = styles.front();
    for (std::size_t i = 1; i < styles.size(); ++i) {
        Json kept = Json::object();
        for (const auto& [key, value] : out.items()) {
            const auto it = styles[i].find(key);
            if (it != styles[i].end() && jsonEquals(*it, value))
                kept[key] = value;
        }
        out = std::move(kept);
    }
    return out;
}

} // namespace

Delta formatTextChange(const Document& document, qsizetype index, qsizetype length,
                       const Json& attributes) {
    Json inlineKeys;
    Json lineKeys;
    splitAttributes(attributes, inlineKeys, lineKeys);
    Delta change;
    qsizetype at = 0;
    // `at` is how far the change has been written, so offsets must come in rising order; one that
    // is not past `at` adds nothing. For "ab\ncd\n", index 1, length 3, with "bold" and "align",
    // the retains are: 1 plain, 1 bold, 1 align, 1 bold, 1 plain, 1 align.
    auto retainTo = [&](qsizetype offset, const Json& with) {
        if (offset > at)
            change.retain(offset - at, with);
        at = std::max(at, offset);
    };
    const qsizetype end = index + length;
    for (const Line& line : document.lines()) {
        const qsizetype breakAt = line.start + line.length - 1;
        const bool touched = length == 0 ? index >= line.start && index <= breakAt
                                         : index <= breakAt && end > line.start;
        // A collapsed range has no characters to format, so its character attributes produce no
        // change.
        if (!inlineKeys.empty() && length > 0) {
            const qsizetype from = std::max(index, line.start);
            const qsizetype to = std::min(end, breakAt);
            if (to > from) {
                retainTo(from, Json::object());
                retainTo(to, inlineKeys);
            }
        }
        if (touched && !lineKeys.empty()) {
            retainTo(breakAt, Json::object());
            retainTo(breakAt + 1, lineKeys);
        }
    }
    return change.chop();
}

Json commonFormat(const Document& document, qsizetype index, qsizetype length) {
    Json out = intersect(characterStyles(document, index, length));
    std::vector<Json> lineStyles;
    for (const Line& line : touchedLines(document, index, length))
        lineStyles.push_back(line.attributes);
    const Json lines = intersect(lineStyles);
    // Line attributes are laid over the character ones, so the line's value wins where both hold a
    // key.
    for (const auto& [key, value] : lines.items())
        out[key] = value;
    return out;
}

std::set<std::string> formatKeysIn(const Document& document, qsizetype index, qsizetype length) {
    std::set<std::string> out;
    for (const Json& style : characterStyles(document, index, length))
        for (const auto& [key, value] : style.items())
            out.insert(key);
    for (const Line& line : touchedLines(document, index, length))
        for (const auto& [key, value] : line.attributes.items())
            out.insert(key);
    return out;
}

} // namespace qv::delta
