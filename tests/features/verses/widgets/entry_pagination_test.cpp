#include "features/verses/widgets/entry_pagination.h"

#include "core/ui/app_typography.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

using namespace qv::verses::pagination;

StreamItem phrase(const QString& text, const QString& section = QStringLiteral("S")) {
    return {{EntryLine::Kind::Phrase, text, {}}, section};
}

// Each item's text names its height in lines.
int fakeMeasure(const EntryLine& line) {
    return line.text.section(u'#', 0, 0).toInt();
}

QStringList texts(const std::vector<StreamItem>& column) {
    QStringList out;
    for (const auto& item : column)
        out.append(item.line.text);
    return out;
}

TEST(PackVisually, LaterItemThatFitsGoesBackToTheLeftColumn) {
    const auto pages = packVisually({phrase("9"), phrase("2"), phrase("1")}, fakeMeasure);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(texts(pages[0].left), (QStringList{"9", "1"}));
    EXPECT_EQ(texts(pages[0].right), (QStringList{"2"}));
}

TEST(PackVisually, TallItemTakesTheLeftColumnAlone) {
    const auto pages = packVisually({phrase("14"), phrase("3"), phrase("8")}, fakeMeasure);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(texts(pages[0].left), (QStringList{"14"}));
    EXPECT_EQ(texts(pages[0].right), (QStringList{"3"}));
    EXPECT_EQ(texts(pages[1].left), (QStringList{"8"}));
}

TEST(PackVisually, PageCarriesTheSectionItStartsIn) {
    const auto pages =
        packVisually({phrase("9#a", "One"), phrase("2#b", "One"), phrase("9#c", "One"),
                      phrase("5#d", "Two"), phrase("4#e", "Two")},
                     fakeMeasure);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(texts(pages[0].left), (QStringList{"9#a"}));
    EXPECT_EQ(texts(pages[0].right), (QStringList{"2#b"}));
    EXPECT_EQ(pages[0].section, "One");
    EXPECT_EQ(texts(pages[1].left), (QStringList{"9#c"}));
    EXPECT_EQ(texts(pages[1].right), (QStringList{"5#d", "4#e"}));
    EXPECT_EQ(pages[1].section, "One");
}

TEST(PackVisually, NothingGivesOneEmptyPage) {
    const auto pages = packVisually({}, fakeMeasure);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].left.empty());
    EXPECT_TRUE(pages[0].right.empty());
    EXPECT_TRUE(pages[0].section.isEmpty());
}

TEST(ClampPage, StaysInsideAndSurvivesEmptyCounts) {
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

const QString k120(120, u'x');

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

TEST(OlPrefix, MarkersByDepthWrapTheAlphabet) {
    EXPECT_EQ(olPrefix(0, 0), "1.");
    EXPECT_EQ(olPrefix(1, 1), "   b.");
    EXPECT_EQ(olPrefix(1, 26), "   a.");
    EXPECT_EQ(olPrefix(2, 2), "      3)");
    EXPECT_EQ(olPrefix(3, 0), "         a)");
    EXPECT_EQ(olPrefix(4, 0), "            1.");
}

TEST(SplitDefinition, PacksPiecesByCountAndLength) {
    EXPECT_EQ(splitDefinitionToLines("a,   b; c,\n d, e"), (QStringList{"a, b; c,", "d, e"}));
    const QString eighty(80, u'y');
    EXPECT_EQ(splitDefinitionToLines(eighty), (QStringList{eighty}));
    const QString first = QString(44, u'a') + u',';
    const QString second(30, u'b');
    EXPECT_EQ(splitDefinitionToLines(first + u' ' + second), (QStringList{first, second}));
    EXPECT_TRUE(splitDefinitionToLines("   \n ").isEmpty());
    // A comma without whitespace after it does not split.
    EXPECT_EQ(splitDefinitionToLines("1,000, x"), (QStringList{"1,000, x"}));
}

TEST(ChunkPhrase, ColonSplitsOnlyWhenAsked) {
    const QString text =
        QStringLiteral("a long opening clause without stops: and then another long part here");
    EXPECT_EQ(chunkPhrase(text), (QStringList{text}));
    EXPECT_EQ(chunkPhrase(text, ".;,:"), (QStringList{"a long opening clause without stops:",
                                                      "and then another long part here"}));
    EXPECT_TRUE(chunkPhrase("  ").isEmpty());
}

TEST(PackTokens, ThreeTokensOrFiftyCharactersALine) {
    EXPECT_EQ(packTokens({"one", "two", " three ", "", "four", "five", "six", "seven"}),
              (QStringList{"one, two, three", "four, five, six", "seven"}));
    const QString t(20, u't');
    EXPECT_EQ(packTokens({t, t, t}), (QStringList{t + ", " + t, t}));
    EXPECT_TRUE(packTokens({" ", ""}).isEmpty());
}

using Pages = std::vector<CompactPage>;

TEST(PaginateCompact, FiveDefinitionsAPage) {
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
    EXPECT_EQ(measureVisibleLines({EntryLine::Kind::Phrase, longText.repeated(40), {}}, place),
              100);
}

} // namespace
