#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextOption>
#include <functional>
#include <optional>
#include <vector>

// Cutting Strong's and dictionary entries into slide pages: text helpers,
// the two-column packing over an injected line measurer, compact paging.
namespace qv::verses::pagination {

// Width of one body column of the 1920 x 1080 canvas:
// (1920 - 2 * 58 margin - 24 gap - 1 rule - 24 gap) / 2.
inline constexpr double kColumnWidth = (1920.0 - 2 * 58 - 24 - 1 - 24) / 2;
inline constexpr int kLinesPerColumn = 10;
inline constexpr int kMaxMeasuredLines = 100;
inline constexpr int kDefinitionsPerCompactPage = 5;

struct EntryLine {
    enum class Kind { Heading, LabelValue, Phrase, ItalicPhrase };
    Kind kind = Kind::Phrase;
    QString text;  // heading, prose or the value of a label-value line
    QString label; // label-value lines only
    bool operator==(const EntryLine&) const = default;
};

struct StreamItem {
    EntryLine line;
    QString section;
    // On a page: the index of the stream item this is (or is a piece of).
    int origin = -1;
    bool operator==(const StreamItem&) const = default;
};

struct EntryPage {
    std::vector<StreamItem> left;
    std::vector<StreamItem> right;
    QString section;
};

// Number of laid-out lines of one item at the column width.
using LineMeasurer = std::function<int(const EntryLine&)>;

// Definition text as lines of at most three comma/semicolon pieces and
// 70 characters (a longer piece is never cut).
QStringList splitDefinitionToLines(const QString& text);

// Chunks of at most 50 characters split after the given punctuation when it
// is followed by whitespace; a longer piece stays whole.
QStringList chunkPhrase(const QString& text, const QString& splitAfter = QStringLiteral(".;,"));

// Tags and "&nbsp;" become blanks, whitespace collapsed, trimmed.
QString stripHtmlTags(const QString& html);

// Marker of the index-th item (0-based) of an ordered list at a depth.
QString olPrefix(int depth, int index);

// The texts of the top-level <li> items; nested items stay in their parent.
QStringList splitTopLevelLis(const QString& text);

// Lexicon HTML as lines: ordered-list items with their markers, or the
// stripped text in chunks when there is no list item.
QStringList flattenHtmlToLines(const QString& html);

// Tokens joined by ", " into lines of at most three tokens and 50 characters.
QStringList packTokens(const QStringList& tokens);

// An item cut after a number of its laid-out lines: the lines up to the cut
// and the rest, of the same kind.
struct CutLine {
    EntryLine head;
    EntryLine rest;
};
// Cuts an item after that many lines; none when it cannot be cut there.
using LineCutter = std::function<std::optional<CutLine>(const EntryLine&, int lines)>;

// How headings stand on the pages of a kind of entry.
struct HeadingRules {
    // A heading never ends a column: it moves on with its section's first
    // item (the first lines of it, when that item is taller than a column).
    bool keepWithNext = false;
    // A page that begins inside a section begins with its heading again.
    bool repeatOnNewPage = false;
};

// Two columns of at most ten measured lines a page, filled in reading order:
// the left column, then the right one, then the next page; an item never
// goes back to a column before the one it follows. An item is cut only when
// it alone is taller than a column: it fills the rest of the column it
// starts in and runs on at the top of the next. Never an empty result.
// A repeated heading carries the origin of the heading it repeats.
std::vector<EntryPage> packInReadingOrder(const std::vector<StreamItem>& items,
                                          const LineMeasurer& measure, const LineCutter& cut,
                                          HeadingRules headings = {});

// The page index to show; safe for any count (a count below 1 gives 0).
int clampPage(int requested, int pageCount);

// What an item is laid out with, so that measuring and drawing agree: the
// text, the base font (the place's default font turned into the item's Inter
// style) and the length of the italic "label: " prefix of a label-value line.
struct EntryLineText {
    QString text;
    QFont font;
    int italicPrefix = 0;
};
EntryLineText entryLineText(const EntryLine& line, const QFont& placeFont);
// Left to right, wrapping at word boundaries (or anywhere in a long word).
QTextOption entryLineOption();

// Lines of an item laid out in Inter at the column width, clamped to 1..100.
// `placeFont` is the default font of the place the view is shown in.
int measureVisibleLines(const EntryLine& line, const QFont& placeFont);
// measureVisibleLines for one place.
LineMeasurer measurerFor(const QFont& placeFont);
// Cuts a prose or italic line after `lines` lines as laid out in the column;
// headings and label-value lines are not cut.
std::optional<CutLine> cutAfterVisibleLines(const EntryLine& line, int lines,
                                            const QFont& placeFont);
// cutAfterVisibleLines for one place.
LineCutter cutterFor(const QFont& placeFont);

struct CompactSlice {
    int meaningIndex = 0;
    std::vector<int> definitionIndices;
    bool endsMeaning = false;
    bool operator==(const CompactSlice&) const = default;
};

struct CompactPage {
    std::vector<CompactSlice> slices;
    bool operator==(const CompactPage&) const = default;
};

// Pages of five definitions, given each meaning's number of definitions.
std::vector<CompactPage> paginateCompact(const std::vector<int>& definitionCounts);

} // namespace qv::verses::pagination
