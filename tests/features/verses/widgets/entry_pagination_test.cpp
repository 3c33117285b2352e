/*
 * Tests how dictionary entries are broken into lines and packed into two-column pages. The packing
 * tests replace real text measuring with strings such as "14#1", whose number is the height in
 * lines and whose tail names the item, so the expected pages can be checked by hand against a
 * column of ten lines. Items go down the left column, then the right one, then on to the next
 * page, and an optional cutter may split an item too tall for a column. The other tests cover HTML
 * lists, definition splitting, page numbers and measuring with the real font, which has to be
 * loaded first.
 */
#include "features/verses/widgets/entry_pagination.h"

#include "core/ui/app_typography.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

using namespace qv::verses::pagination;

// Leaves origin unset; the packer fills it in, which the Pages test checks.
StreamItem phrase(const QString& text, const QString& section = QStringLiteral("S")) {
    return {{EntryLine::Kind::Phrase, text, {}}, section};
}

// Each item's text names its height in lines.
int fakeMeasure(const EntryLine& line) {
    // Takes what stands before the first '#', so "14#a" and a bare "14" both measure 14.
    return line.text.section(u'#', 0, 0).toInt();
}

QStringList texts(const std::vector<StreamItem>& column) {
    QStringList out;
    for (const auto& item : column)
        out.append(item.line.text);
    return out;
}

// Cuts "N#name" after k lines into "k#name" and "N-k#name".
std::optional<CutLine> fakeCut(const EntryLine& line, int k) {
    // Cutting "14#1" after 6 lines gives "6#1" and "8#1". The two heights add up to the old one,
    // and both pieces keep the name, so a test can tell which item they came from.
    const int n = fakeMeasure(line);
    // A cut has to leave at least one line on both sides, so k = n is refused as well as k = 0.
    if (k < 1 || k >= n)
        return std::nullopt;
    const QString name = line.text.section(u'#', 1);
    CutLine parts{line, line};
    parts.head.text = QStringLiteral("%1#%2").arg(k).arg(name);
    parts.rest.text = QStringLiteral("%1#%2").arg(n - k).arg(name);
    return parts;
}

// Once the right column has begun, a later item that would still fit the
// left one stays after it: the left column never takes an item that follows
// one in the right column.
TEST(ReadingOrderPacking, ALaterItemThatFitsTheLeftColumnStillFollowsTheRightOne) {
    // 9 + 2 = 11 is more than ten lines, so the 2 opens the right column. The 1 would still fit on
    // the left, 9 + 1 = 10, but reading order keeps it behind the 2.
    const auto pages =
        packInReadingOrder({phrase("9"), phrase("2"), phrase("1")}, fakeMeasure, fakeCut);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(texts(pages[0].left), (QStringList{"9"}));
    EXPECT_EQ(texts(pages[0].right), (QStringList{"2", "1"}));
}

// An empty LineCutter means that nothing can be cut. The 14 overflows the left column and nothing
// is put under it; the 8 moves to a second page because 3 + 8 = 11.
TEST(ReadingOrderPacking, ATallItemThatCannotBeCutTakesTheLeftColumnAlone) {
    const auto pages =
        packInReadingOrder({phrase("14"), phrase("3"), phrase("8")}, fakeMeasure, LineCutter());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(texts(pages[0].left), (QStringList{"14"}));
    EXPECT_EQ(texts(pages[0].right), (QStringList{"3"}));
    EXPECT_EQ(texts(pages[1].left), (QStringList{"8"}));
}

// The second page starts with "9#c" of section One, so it is labelled One although its whole right
// column belongs to Two.
TEST(ReadingOrderPacking, APageCarriesTheSectionOfItsFirstItem) {
    const auto pages =
        packInReadingOrder({phrase("9#a", "One"), phrase("2#b", "One"), phrase("9#c", "One"),
                            phrase("5#d", "Two"), phrase("4#e", "Two")},
                           fakeMeasure, fakeCut);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(texts(pages[0].left), (QStringList{"9#a"}));
    EXPECT_EQ(texts(pages[0].right), (QStringList{"2#b"}));
    EXPECT_EQ(pages[0].section, "One");
    EXPECT_EQ(texts(pages[1].left), (QStringList{"9#c"}));
    EXPECT_EQ(texts(pages[1].right), (QStringList{"5#d", "4#e"}));
    EXPECT_EQ(pages[1].section, "One");
}

// Even without items there is one page, so a reader of pages[0] needs no special case.
TEST(ReadingOrderPacking, NothingGivesOneEmptyPageWithoutSection) {
    const auto pages = packInReadingOrder({}, fakeMeasure, fakeCut);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].left.empty());
    EXPECT_TRUE(pages[0].right.empty());
    EXPECT_TRUE(pages[0].section.isEmpty());
}

// A page as "left | right", columns joined by blanks.
QString pageText(const EntryPage& page) {
    // An empty column adds nothing around the bar, which is why expected strings such as "2#4 | "
    // end in a blank.
    return texts(page.left).join(u' ') + QStringLiteral(" | ") + texts(page.right).join(u' ');
}

struct ReadingOrderCase {
    const char* name;
    // Heights in lines; the position in this list becomes the item's name, so {9, 2} turns into
    // "9#0" and "2#1".
    std::vector<int> heights;
    bool cuttable;
    QStringList pages;
};

class PackInReadingOrder : public ::testing::TestWithParam<ReadingOrderCase> {};

TEST_P(PackInReadingOrder, Pages) {
    std::vector<StreamItem> items;
    for (size_t i = 0; i < GetParam().heights.size(); ++i)
        items.push_back(phrase(QStringLiteral("%1#%2").arg(GetParam().heights[i]).arg(i)));
    const auto pages = packInReadingOrder(items, fakeMeasure,
                                          GetParam().cuttable ? LineCutter(fakeCut) : LineCutter());
    QStringList shown;
    for (const EntryPage& page : pages)
        shown << pageText(page);
    EXPECT_EQ(shown, GetParam().pages);
    // Every piece knows the item it came from, in reading order.
    int last = -1;
    for (const EntryPage& page : pages)
        for (const auto& column : {page.left, page.right})
            for (const StreamItem& item : column) {
                EXPECT_EQ(item.origin, item.line.text.section(u'#', 1).toInt());
                // Not strictly greater, because the pieces of one cut item share an origin.
                // Starting last at -1 lets item 0 pass.
                EXPECT_GE(item.origin, last);
                last = item.origin;
            }
}

// An item that fits an empty column moves there whole: after 4 lines a 7 goes to the right column
// uncut. A taller one starts in the space left: after 4 lines a 14 is cut into 6 and 8, and the
// next 3 opens a page because 8 + 3 = 11. After 2 lines a 25 becomes 8, 10 and 7. GoogleTest
// allows letters and digits in the generated names, so the case names have no blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, PackInReadingOrder,
    ::testing::Values(
        ReadingOrderCase{
            "ALaterShortItemStaysInTheRightColumn", {9, 2, 1}, true, {"9#0 | 2#1 1#2"}},
        ReadingOrderCase{"AFullRightColumnOpensTheNextPage",
                         {6, 3, 5, 5, 2},
                         true,
                         {"6#0 3#1 | 5#2 5#3", "2#4 | "}},
        ReadingOrderCase{"AnItemThatFitsAColumnIsNeverCut", {4, 7, 1}, true, {"4#0 | 7#1 1#2"}},
        ReadingOrderCase{"ATallItemFillsItsColumnAndRunsOnAtTheTopOfTheNext",
                         {4, 14, 3},
                         true,
                         {"4#0 6#1 | 8#1", "3#2 | "}},
        ReadingOrderCase{"AnItemTallerThanAPageRunsOnToTheNextPage",
                         {2, 25, 1},
                         true,
                         {"2#0 8#1 | 10#1", "7#1 1#2 | "}},
        ReadingOrderCase{"ATallItemThatCannotBeCutTakesAColumnOfItsOwn",
                         {4, 14, 3},
                         false,
                         {"4#0 | 14#1", "3#2 | "}},
        ReadingOrderCase{"NothingGivesOneEmptyPage", {}, true, {" | "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackInReadingOrder, APageCarriesTheSectionItStartsIn) {
    const auto pages = packInReadingOrder(
        {phrase("9#0", "One"), phrase("9#1", "Two"), phrase("5#2", "Three")}, fakeMeasure, fakeCut);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].section, "One");
    EXPECT_EQ(pages[1].section, "Three");
}

TEST(CutAfterVisibleLines, CutsAtALineOfTheColumnAndLosesNothing) {
    // Line breaks depend on the font, so the test stops here if Inter is not available.
    ASSERT_TRUE(qv::ui::loadAppFonts().contains("Inter"));
    QString text = QStringLiteral("1.");
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral(" word%1").arg(i);
    const EntryLine line{EntryLine::Kind::Phrase, text, {}};
    const QFont place;
    const int total = measureVisibleLines(line, place);
    ASSERT_GT(total, 10);
    const auto parts = cutAfterVisibleLines(line, 4, place);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->head.kind, EntryLine::Kind::Phrase);
    EXPECT_EQ(measureVisibleLines(parts->head, place), 4);
    // Holds because the rest begins where a line began, so its words wrap as before.
    EXPECT_EQ(measureVisibleLines(parts->rest, place), total - 4);
    // The blank at the line break belongs to neither piece, so joining them with one blank gives
    // back the full text.
    EXPECT_EQ(parts->head.text + u' ' + parts->rest.text, text);
    EXPECT_FALSE(cutAfterVisibleLines(line, total, place)) << "nothing after the last line";
    // A heading is refused even where a phrase of the same text can be cut.
    EXPECT_FALSE(cutAfterVisibleLines({EntryLine::Kind::Heading, text, {}}, 4, place));
}

TEST(ClampPage, StaysInsideAndSurvivesEmptyCounts) {
    // Page indexes start at 0, so the last of 3 pages is 2. A count of zero or less gives 0
    // instead of a negative index.
    EXPECT_EQ(clampPage(7, 3), 2);
    EXPECT_EQ(clampPage(-4, 3), 0);
    EXPECT_EQ(clampPage(1, 3), 1);
    EXPECT_EQ(clampPage(3, 0), 0);
    EXPECT_EQ(clampPage(3, -2), 0);
}

struct HtmlCase {
    const char* name;
    QString html;
    QStringList expected;
};

class FlattenHtmlTest : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(FlattenHtmlTest, Lines) {
    EXPECT_EQ(flattenHtmlToLines(GetParam().html), GetParam().expected);
}

// Has no punctuation or blank, so there is no place to split it despite its length.
const QString k120(120, u'x');

// Once there is a list, the text around it is dropped, as with "intro" and "outro"; without one
// the stripped text is the result. Numbering runs on from one top-level list to the next. When an
// item is split over several lines or resumes after a sublist, the later lines carry no marker.
// Tag names are matched whole and in either case, so "<link" does not open an item and "<OL" does
// open a list.
INSTANTIATE_TEST_SUITE_P(
    Table, FlattenHtmlTest,
    ::testing::Values(
        HtmlCase{"NestedList",
                 "<p>intro</p><OL type=\"1\"><li>one</li><li>two<ol><li>alpha</li>"
                 "<li>beta</li></ol></li></ol><p>outro</p>",
                 {"1. one", "2. two", "   a. alpha", "   b. beta"}},
        HtmlCase{"FourLevels",
                 "<ol><li>a<ol><li>b<ol><li>c<ol><li>d</li></ol></li></ol></li></ol></li></ol>",
                 {"1. a", "   a. b", "      1) c", "         a) d"}},
        HtmlCase{"TextAfterSublistHasNoMarker",
                 "<ol><li>two<ol><li>x</li></ol>after <i>it</i></li></ol>",
                 {"1. two", "   a. x", "after it"}},
        HtmlCase{
            "TwoListsNumberOn", "<ol><li>a</li></ol>between<ol><li>b</li></ol>", {"1. a", "2. b"}},
        HtmlCase{"NoListIsStrippedText",
                 "<p>Hello&nbsp;<b>world</b>\n  again</p>",
                 {"Hello world again"}},
        HtmlCase{"OnlyTagsGiveNothing", "<p><br></p>", {}},
        HtmlCase{"LongItemWithoutPunctuationStaysWhole",
                 "<ol><li>" + k120 + "</li></ol>",
                 {"1. " + k120}},
        HtmlCase{"LongItemChunkedOnlyFirstMarked",
                 "<ol><li>to bind, to tie up, to fasten together firmly, to make a knot in "
                 "cords, to put into prison</li></ol>",
                 {"1. to bind, to tie up, to fasten together firmly,",
                  "to make a knot in cords, to put into prison"}},
        HtmlCase{"UnclosedItemIsDropped", "<ol><li>kept</li><li>lost</ol>", {"1. kept"}},
        HtmlCase{"StrayClosingTagKeepsLaterItems", "<ol></li><li>kept</li></ol>", {"1. kept"}},
        HtmlCase{"LinkTagIsNotAnItem", "<ol><link x><li>one</li></ol>", {"1. one"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments are depth and position, both from 0. Each level indents by three blanks. Letters
// start again after z, so position 26 is "a" once more, and depth 4 returns to the "1." style of
// depth 0.
TEST(OlPrefix, MarkersByDepthWrapTheAlphabet) {
    EXPECT_EQ(olPrefix(0, 0), "1.");
    EXPECT_EQ(olPrefix(1, 1), "   b.");
    EXPECT_EQ(olPrefix(1, 26), "   a.");
    EXPECT_EQ(olPrefix(2, 2), "      3)");
    EXPECT_EQ(olPrefix(3, 0), "         a)");
    EXPECT_EQ(olPrefix(4, 0), "            1.");
}

TEST(SplitDefinition, PacksPiecesByCountAndLength) {
    // Pieces end at a comma or semicolon followed by whitespace, and runs of whitespace shrink to
    // one blank. Three pieces fill a line, so "d," starts the second.
    EXPECT_EQ(splitDefinitionToLines("a,   b; c,\n d, e"), (QStringList{"a, b; c,", "d, e"}));
    const QString eighty(80, u'y');
    EXPECT_EQ(splitDefinitionToLines(eighty), (QStringList{eighty}));
    const QString first = QString(44, u'a') + u',';
    const QString second(30, u'b');
    // Joined, the two pieces would be 45 + 1 + 30 = 76 characters, too long for one line although
    // there are just two of them.
    EXPECT_EQ(splitDefinitionToLines(first + u' ' + second), (QStringList{first, second}));
    EXPECT_TRUE(splitDefinitionToLines("   \n ").isEmpty());
    // A comma without whitespace after it does not split.
    EXPECT_EQ(splitDefinitionToLines("1,000, x"), (QStringList{"1,000, x"}));
}

TEST(ChunkPhrase, ColonSplitsOnlyWhenAsked) {
    const QString text =
        QStringLiteral("a long opening clause without stops: and then another long part here");
    // By default a colon is no place to split, so the text stays in one piece although it is 68
    // characters long.
    EXPECT_EQ(chunkPhrase(text), (QStringList{text}));
    EXPECT_EQ(chunkPhrase(text, ".;,:"), (QStringList{"a long opening clause without stops:",
                                                      "and then another long part here"}));
    EXPECT_TRUE(chunkPhrase("  ").isEmpty());
}

TEST(PackTokens, ThreeTokensOrFiftyCharactersALine) {
    // Tokens are trimmed and empty ones dropped before counting, so the "" between "three" and
    // "four" does not use up a place.
    EXPECT_EQ(packTokens({"one", "two", " three ", "", "four", "five", "six", "seven"}),
              (QStringList{"one, two, three", "four, five, six", "seven"}));
    const QString t(20, u't');
    // Two tokens take 20 + 2 + 20 = 42 characters; a third would make it 64, over the limit of
    // fifty.
    EXPECT_EQ(packTokens({t, t, t}), (QStringList{t + ", " + t, t}));
    EXPECT_TRUE(packTokens({" ", ""}).isEmpty());
}

using Pages = std::vector<CompactPage>;

TEST(PaginateCompact, FiveDefinitionsAPage) {
    // The first page takes three definitions of meaning 0 and two of meaning 1; the other two open
    // the second page with their indexes 2 and 3 running on. The flag is false where a meaning
    // continues on the next page and true where it ends.
    EXPECT_EQ(paginateCompact({3, 4, 2}), (Pages{{{{0, {0, 1, 2}, true}, {1, {0, 1}, false}}},
                                                 {{{1, {2, 3}, true}, {2, {0, 1}, true}}}}));
    // A meaning without definitions after a full page joins that page.
    EXPECT_EQ(paginateCompact({5, 0}), (Pages{{{{0, {0, 1, 2, 3, 4}, true}, {1, {}, true}}}}));
    EXPECT_EQ(paginateCompact({}), (Pages{CompactPage{}}));
    EXPECT_EQ(paginateCompact({7}).size(), 2u);
}

TEST(MeasureVisibleLines, InterAtColumnWidth) {
    ASSERT_TRUE(qv::ui::loadAppFonts().contains(qv::ui::kFamilyInter));
    const QFont place;
    EXPECT_EQ(measureVisibleLines({EntryLine::Kind::Phrase, "to love", {}}, place), 1);
    // An empty heading still takes up one line.
    EXPECT_EQ(measureVisibleLines({EntryLine::Kind::Heading, "", {}}, place), 1);
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("beloved ");
    const int lines = measureVisibleLines({EntryLine::Kind::Phrase, longText, {}}, place);
    // About 320 characters at 44 px in a 877.5 px column.
    EXPECT_GE(lines, 6);
    EXPECT_LE(lines, 10);
    // The italic label counts toward the width of a label-value line.
    const QString value(40, u'm');
    EXPECT_GT(measureVisibleLines({EntryLine::Kind::LabelValue, value, "Transliteration"}, place),
              measureVisibleLines({EntryLine::Kind::Phrase, value, {}}, place));
    // 12,800 characters would need far more lines than this, so the measurement stops at 100.
    EXPECT_EQ(measureVisibleLines({EntryLine::Kind::Phrase, longText.repeated(40), {}}, place),
              100);
}

} // namespace
