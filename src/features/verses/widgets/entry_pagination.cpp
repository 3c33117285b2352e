/*
 * Turns lexicon text and HTML into short lines, and spreads measured items or definition counts
 * over pages. On the text side, flattenHtmlToLines finds the list items, emitListItem walks each
 * one recursively, and chunkPhrase decides where a line may break. On the page side,
 * packInReadingOrder knows heights only through the measurer and cutter handed to it; measurerFor
 * and cutterFor build real ones on QTextLayout. Both start from entryLineText and entryLineOption,
 * so for one font a cut after n lines falls where the measurer counted n lines. Apart from
 * compiled patterns, nothing is kept between calls.
 */
#include "features/verses/widgets/entry_pagination.h"

#include "core/ui/app_typography.h"

#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>

namespace qv::verses::pagination {

namespace {

inline constexpr int kDefinitionLineChars = 70;
// Counted in characters, not laid-out width; chunkPhrase and packTokens share it.
inline constexpr int kChunkChars = 50;

bool startsWithAt(const QString& text, int i, QLatin1String what) {
    return i + what.size() <= text.size() &&
           QStringView(text).mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// "<ol" or "<li" counts as a tag only when followed by ">" or a blank.
bool tagOpensAt(const QString& text, int i, QLatin1String name) {
    if (!startsWithAt(text, i, name))
        return false;
    const int next = i + int(name.size());
    // A name that ends the text is no tag here; nextOlOpen decides that case the other way.
    return next < text.size() && (text[next] == u'>' || text[next].isSpace());
}

// Cuts after any of `punct` followed by whitespace; the whitespace is dropped.
QStringList splitAfterPunctuation(const QString& text, const QString& punct) {
    QStringList pieces;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        // Requiring whitespace keeps figures whole: "1,000 men, all" gives "1,000 men," and "all".
        if (punct.contains(text[i]) && i + 1 < text.size() && text[i + 1].isSpace()) {
            pieces.append(text.mid(start, i + 1 - start));
            int j = i + 1;
            while (j < text.size() && text[j].isSpace())
                ++j;
            start = j;
            // The loop's own increment then lands on j, the first character of the next piece.
            i = j - 1;
        }
    }
    pieces.append(text.mid(start));
    QStringList out;
    for (const QString& p : pieces) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// The greedy group runs to the last "</ol>", so nested lists stay whole inside the outer body; a
// lazy one would stop at the first inner closing tag. The dot has to match line feeds because a
// list may span lines.
const QRegularExpression& olPattern() {
    static const QRegularExpression re(QStringLiteral("<ol[^>]*>(.*)</ol>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// Without a list the whole input comes back, so bare "<li>" items are still found by
// splitTopLevelLis.
QString olBody(const QString& html) {
    const auto m = olPattern().match(html);
    return m.hasMatch() ? m.captured(1) : html;
}

int nextOlOpen(const QString& text, int from) {
    for (int i = from; i < text.size(); ++i) {
        if (!startsWithAt(text, i, QLatin1String("<ol")))
            continue;
        const int next = i + 3;
        // For "<ol" at the very end, findOlEnd then reports no end and emitListItem passes the
        // remainder on as text.
        if (next == text.size() || text[next] == u'>' || text[next].isSpace())
            return i;
    }
    return -1;
}

// Position just after the "</ol>" closing the list opened at `open`, or -1.
int findOlEnd(const QString& text, int open) {
    // The tag at `open` itself raises the depth to 1. In "<ol><ol></ol></ol>" the first closing
    // tag only lowers it from 2 to 1, and the second returns 18.
    int depth = 0;
    int i = open;
    while (i < text.size()) {
        if (tagOpensAt(text, i, QLatin1String("<ol"))) {
            const int gt = int(text.indexOf(u'>', i));
            if (gt < 0)
                return -1;
            ++depth;
            i = gt + 1;
        } else if (startsWithAt(text, i, QLatin1String("</ol>"))) {
            if (depth == 1)
                return i + 5;
            --depth;
            i += 5;
        } else {
            ++i;
        }
    }
    return -1;
}

// Alternates between the item's own text and its nested lists, so lines come out in reading order.
// At depth 0 and index 0, "go<ol><li>come</li></ol>again" gives "1. go", "   a. come" and "again".
void emitListItem(const QString& item, int depth, int index, QStringList& out) {
    const QString marker = olPrefix(depth, index);
    bool firstLine = true;
    auto emitText = [&](const QString& fragment) {
        const QString text = stripHtmlTags(fragment);
        if (text.isEmpty())
            return;
        for (const QString& chunk : chunkPhrase(text)) {
            // The marker is added after chunking, so it does not count towards the 50 characters.
            out.append(firstLine ? marker + u' ' + chunk : chunk);
            firstLine = false;
        }
    };
    int pos = 0;
    while (true) {
        const int open = nextOlOpen(item, pos);
        if (open < 0) {
            emitText(item.mid(pos));
            return;
        }
        if (open > pos)
            emitText(item.mid(pos, open - pos));
        const int end = findOlEnd(item, open);
        // A list that never closes is emitted as plain text from its opening tag on, which ends
        // the walk.
        if (end < 0) {
            emitText(item.mid(open));
            return;
        }
        const QStringList nested = splitTopLevelLis(olBody(item.mid(open, end - open)));
        for (int k = 0; k < nested.size(); ++k)
            emitListItem(nested[k], depth + 1, k, out);
        // Text after a nested list gets no marker, even if none came before it; otherwise it would
        // read as the start of an item below its own children.
        firstLine = false;
        pos = end;
    }
}

} // namespace

QStringList splitDefinitionToLines(const QString& text) {
    const QString simple = text.simplified();
    if (simple.isEmpty())
        return {};
    QStringList lines;
    QString line;
    int pieces = 0;
    for (const QString& piece : splitAfterPunctuation(simple, QStringLiteral(",;"))) {
        // The three pieces of "a, b, c, d" that fit give "a, b, c," and leave "d" for the next
        // line. The added 1 is the joining blank, and the empty-line test lets an overlong piece
        // open a line of its own.
        if (pieces == 3 ||
            (!line.isEmpty() && line.size() + 1 + piece.size() > kDefinitionLineChars)) {
            lines.append(line);
            line.clear();
            pieces = 0;
        }
        line = line.isEmpty() ? piece : line + u' ' + piece;
        ++pieces;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

QStringList chunkPhrase(const QString& text, const QString& splitAfter) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Short text is returned before any splitting, so its punctuation does not matter.
    if (trimmed.size() <= kChunkChars)
        return {trimmed};
    QStringList chunks;
    QString chunk;
    for (const QString& piece : splitAfterPunctuation(trimmed, splitAfter)) {
        if (piece.size() > kChunkChars) {
            // What has been gathered goes out before the long piece to keep the order; the piece
            // after it starts a fresh chunk.
            if (!chunk.isEmpty())
                chunks.append(chunk);
            chunk.clear();
            chunks.append(piece);
            continue;
        }
        // A chunk of 30 and a piece of 19 make exactly 50 with the blank and stay together; a
        // piece of 20 starts a new chunk.
        if (!chunk.isEmpty() && chunk.size() + 1 + piece.size() > kChunkChars) {
            chunks.append(chunk);
            chunk.clear();
        }
        chunk = chunk.isEmpty() ? piece : chunk + u' ' + piece;
    }
    if (!chunk.isEmpty())
        chunks.append(chunk);
    return chunks;
}

QString stripHtmlTags(const QString& html) {
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    QString text = html;
    // A blank instead of nothing keeps "one<br>two" from becoming "onetwo"; simplified() removes
    // the surplus.
    text.replace(tag, QStringLiteral(" "));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return text.simplified();
}

QString olPrefix(int depth, int index) {
    const QString indent(3 * std::max(0, depth), u' ');
    // Letters start over after 26 items: index 25 is "z" and index 26 is "a" again.
    const QChar letter = QChar(u'a' + index % 26);
    // Styles repeat every four levels. Index 2 reads "3.", "c.", "3)" and "c)" at depths 0 to 3,
    // each three blanks further in, and depth 4 is back to "3.".
    switch (depth % 4) {
    case 0:
        return indent + QString::number(index + 1) + u'.';
    case 1:
        return indent + letter + u'.';
    case 2:
        return indent + QString::number(index + 1) + u')';
    default:
        return indent + letter + u')';
    }
}

// Depth counts open "<li>" tags, and only the outermost pair marks an item.
// "<li>a<ol><li>b</li></ol></li>" is one item, "a<ol><li>b</li></ol>", whose inner tags
// emitListItem needs. Text outside the items is left out.
QStringList splitTopLevelLis(const QString& text) {
    QStringList items;
    int depth = 0;
    int start = -1;
    int i = 0;
    while (i < text.size()) {
        if (tagOpensAt(text, i, QLatin1String("<li"))) {
            const int gt = int(text.indexOf(u'>', i));
            if (gt < 0)
                return items;
            if (depth == 0)
                start = gt + 1;
            ++depth;
            i = gt + 1;
        } else if (startsWithAt(text, i, QLatin1String("</li>"))) {
            if (depth == 1 && start >= 0) {
                items.append(text.mid(start, i - start));
                start = -1;
            }
            i += 5;
            // A stray closing tag must not hide every later item.
            depth = std::max(0, depth - 1);
        } else {
            ++i;
        }
    }
    return items;
}

QStringList flattenHtmlToLines(const QString& html) {
    QStringList lines;
    const QStringList items = splitTopLevelLis(olBody(html));
    for (int i = 0; i < items.size(); ++i)
        emitListItem(items[i], 0, i, lines);
    // Also falls through when items exist but hold only tags or blanks.
    if (!lines.isEmpty())
        return lines;
    return chunkPhrase(stripHtmlTags(html));
}

QStringList packTokens(const QStringList& tokens) {
    QStringList lines;
    QString line;
    int count = 0;
    for (const QString& raw : tokens) {
        const QString token = raw.trimmed();
        if (token.isEmpty())
            continue;
        // The 2 stands for ", ": two tokens of 24 characters fill a line to exactly 50.
        if (count == 3 || (!line.isEmpty() && line.size() + 2 + token.size() > kChunkChars)) {
            lines.append(line);
            line.clear();
            count = 0;
        }
        line = line.isEmpty() ? token : line + QStringLiteral(", ") + token;
        ++count;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

namespace {

bool isHeading(const StreamItem& item) {
    return item.line.kind == EntryLine::Kind::Heading;
}

// Whether `item` can start a column below `above` lines: all of it, or, when
// it is taller than any column, its first lines cut to the room left.
bool startsBelow(const StreamItem& item, int above, const LineMeasurer& measure,
                 const LineCutter& cut) {
    // With 8 lines above, room is 2: a 5-line item is refused because it would move on whole,
    // while a 14-line one is accepted if the cutter can split it after 2.
    const int room = kLinesPerColumn - above;
    const int n = measure(item.line);
    if (n <= room)
        return true;
    return n > kLinesPerColumn && room > 0 && cut && cut(item.line, room).has_value();
}

} // namespace

std::vector<EntryPage> packInReadingOrder(const std::vector<StreamItem>& items,
                                          const LineMeasurer& measure, const LineCutter& cut,
                                          HeadingRules headings) {
    std::vector<EntryPage> pages;
    EntryPage current;
    bool onRight = false;
    // Measured lines in the column `onRight` selects; nextColumn has to change the two together.
    int used = 0;
    // The heading of the section in progress, as placed.
    std::optional<StreamItem> sectionHeading;
    auto column = [&]() -> std::vector<StreamItem>& {
        return onRight ? current.right : current.left;
    };
    // `next` is what goes on at the top of the new column.
    auto nextColumn = [&](const StreamItem& next) {
        if (onRight) {
            // A page is named after the first item on it, even if a later section starts further
            // down. This has to be read before the page is moved away.
            current.section = !current.left.empty() ? current.left.front().section
                                                    : current.right.front().section;
            pages.push_back(std::move(current));
            current = EntryPage{};
        }
        onRight = !onRight;
        used = 0;
        // `onRight` has already flipped, so being on the left here means a new page has just
        // begun.
        if (!onRight && headings.repeatOnNewPage && !isHeading(next) && sectionHeading &&
            sectionHeading->section == next.section) {
            const int n = measure(sectionHeading->line);
            // Without this check the heading could stand alone while its item moved on to the
            // right column.
            if (startsBelow(next, n, measure, cut)) {
                column().push_back(*sectionHeading);
                used = n;
            }
        }
    };
    for (size_t i = 0; i < items.size(); ++i) {
        // A copy, because cutting shortens it; the origin set here is carried by every part.
        StreamItem piece = items[i];
        piece.origin = int(i);
        if (isHeading(piece)) {
            sectionHeading = piece;
            // Not the last line of a column: with its first item, or at the
            // top of the next column.
            if (headings.keepWithNext && used > 0 && i + 1 < items.size() &&
                !isHeading(items[i + 1]) && items[i + 1].section == piece.section) {
                const int n = measure(piece.line);
                if (n > kLinesPerColumn - used ||
                    !startsBelow(items[i + 1], used + n, measure, cut))
                    nextColumn(piece);
            }
        }
        // Each pass places the piece, cuts it or opens a new column. With 7 lines used, a 15-line
        // item leaves 3 here; the remaining 12 are measured again and split into 10 and 2.
        while (true) {
            const int n = measure(piece.line);
            const int room = kLinesPerColumn - used;
            if (n <= room) {
                column().push_back(piece);
                used += n;
                break;
            }
            if (n > kLinesPerColumn) {
                const std::optional<CutLine> parts =
                    room > 0 && cut ? cut(piece.line, room) : std::nullopt;
                if (parts) {
                    column().push_back({parts->head, piece.section, piece.origin});
                    // Set before nextColumn, which measures what is left to decide whether a
                    // heading fits above it.
                    piece.line = parts->rest;
                    nextColumn(piece);
                    continue;
                }
                if (used == 0) {
                    // Nowhere to cut it: it takes a column of its own.
                    column().push_back(piece);
                    // Counts as full whatever its real height, so the next item starts a new
                    // column.
                    used = kLinesPerColumn;
                    break;
                }
            }
            // Reached by an item that fits a whole column but not this one, and by a tall one that
            // could not be cut here and tries again with more room.
            nextColumn(piece);
        }
    }
    if (!current.left.empty() || !current.right.empty()) {
        current.section =
            !current.left.empty() ? current.left.front().section : current.right.front().section;
        pages.push_back(std::move(current));
    }
    if (pages.empty())
        pages.push_back(EntryPage{});
    return pages;
}

int clampPage(int requested, int pageCount) {
    if (pageCount < 1)
        return 0;
    // Of 3 pages, request 7 gives 2 and request -1 gives 0.
    return std::max(0, std::min(requested, pageCount - 1));
}

EntryLineText entryLineText(const EntryLine& line, const QFont& placeFont) {
    EntryLineText out;
    QFont font = placeFont;
    font.setFamily(QString::fromLatin1(ui::kFamilyInter));
    font.setFamilies({QString::fromLatin1(ui::kFamilyInter)});
    font.setItalic(false);
    font.setWeight(QFont::Normal);
    font.setPixelSize(44);
    out.text = line.text;
    switch (line.kind) {
    case EntryLine::Kind::Heading:
        font.setPixelSize(38);
        font.setWeight(QFont::Bold);
        break;
    case EntryLine::Kind::ItalicPhrase:
        font.setItalic(true);
        break;
    case EntryLine::Kind::LabelValue: {
        const QString head = line.label + QStringLiteral(": ");
        // Counts the colon and blank too: the label "Root" gives 6. The font stays upright, so
        // whoever lays out the text applies the italics to this prefix.
        out.italicPrefix = int(head.size());
        out.text = head + line.text;
        break;
    }
    case EntryLine::Kind::Phrase:
        break;
    }
    out.font = font;
    return out;
}

LineMeasurer measurerFor(const QFont& placeFont) {
    // The font is captured by value, so the function may outlive the argument.
    return [placeFont](const EntryLine& line) { return measureVisibleLines(line, placeFont); };
}

int measureVisibleLines(const EntryLine& line, const QFont& placeFont) {
    const EntryLineText prepared = entryLineText(line, placeFont);
    QList<QTextLayout::FormatRange> formats;
    // Italic letters differ in width, so leaving out the format could move a line break.
    if (prepared.italicPrefix > 0) {
        QTextLayout::FormatRange range;
        range.start = 0;
        range.length = prepared.italicPrefix;
        range.format.setFontItalic(true);
        formats.append(range);
    }
    QTextLayout layout(prepared.text, prepared.font);
    layout.setFormats(formats);
    layout.setTextOption(entryLineOption());
    int count = 0;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid() && count < kMaxMeasuredLines;
         l = layout.createLine()) {
        // The width has to be set before the next createLine, which starts where this line ends.
        l.setLineWidth(kColumnWidth);
        ++count;
    }
    layout.endLayout();
    // The lower bound makes even an empty item take up room in its column.
    return std::clamp(count, 1, kMaxMeasuredLines);
}

std::optional<CutLine> cutAfterVisibleLines(const EntryLine& line, int lines,
                                            const QFont& placeFont) {
    if (lines < 1 ||
        (line.kind != EntryLine::Kind::Phrase && line.kind != EntryLine::Kind::ItalicPhrase))
        return std::nullopt;
    const EntryLineText prepared = entryLineText(line, placeFont);
    QTextLayout layout(prepared.text, prepared.font);
    layout.setTextOption(entryLineOption());
    int count = 0;
    int cutAt = -1;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(kColumnWidth);
        // This is the first line past the cut: for `lines` = 3 it is the fourth. Text with no such
        // line leaves cutAt at -1 and is not cut.
        if (count == lines) {
            cutAt = l.textStart();
            break;
        }
        ++count;
    }
    layout.endLayout();
    if (cutAt <= 0)
        return std::nullopt;
    CutLine parts{line, line};
    parts.head.text = prepared.text.left(cutAt).trimmed();
    parts.rest.text = prepared.text.mid(cutAt).trimmed();
    // Two non-empty parts guarantee progress in packInReadingOrder, since the rest is shorter than
    // what was cut.
    if (parts.head.text.isEmpty() || parts.rest.text.isEmpty())
        return std::nullopt;
    return parts;
}

LineCutter cutterFor(const QFont& placeFont) {
    return [placeFont](const EntryLine& line, int lines) {
        return cutAfterVisibleLines(line, lines, placeFont);
    };
}

QTextOption entryLineOption() {
    QTextOption option(Qt::AlignLeft);
    // A fixed direction keeps text that opens with right-to-left letters from turning the whole
    // paragraph.
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Counts {3, 4} give a first page with definitions 0 to 2 of meaning 0 and 0 to 1 of meaning 1,
// then a second with 2 to 3 of meaning 1. Only the last slice of a meaning has endsMeaning set.
std::vector<CompactPage> paginateCompact(const std::vector<int>& definitionCounts) {
    std::vector<CompactPage> pages;
    CompactPage current;
    int used = 0;
    for (int m = 0; m < int(definitionCounts.size()); ++m) {
        const int n = definitionCounts[m];
        // A meaning without definitions still gets a slice, but uses none of the page's room.
        if (n <= 0) {
            current.slices.push_back({m, {}, true});
            continue;
        }
        int next = 0;
        while (next < n) {
            if (used < kDefinitionsPerCompactPage) {
                const int take = std::min(n - next, kDefinitionsPerCompactPage - used);
                CompactSlice slice{m, {}, next + take == n};
                for (int k = 0; k < take; ++k)
                    slice.definitionIndices.push_back(next + k);
                current.slices.push_back(std::move(slice));
                used += take;
                next += take;
            } else {
                // The page turns only when another definition needs room, so exactly five leave no
                // empty page behind.
                if (!current.slices.empty())
                    pages.push_back(std::move(current));
                current = CompactPage{};
                used = 0;
            }
        }
    }
    if (!current.slices.empty())
        pages.push_back(std::move(current));
    if (pages.empty())
        pages.push_back(CompactPage{});
    return pages;
}

} // namespace qv::verses::pagination
